/*
 * Turns the bytes of a selection's text answer into a QString. The decoding is chosen by the
 * target's name (a MIME charset parameter, UTF8_STRING, STRING, TEXT or COMPOUND_TEXT) and, for
 * TEXT, by the reply's type. It also encodes text for serving these targets and names the reply
 * type to give. Helpers handle stripping NULs, checking UTF-8 and decoding UTF-16 with an optional
 * byte order mark.
 */
#include "platform/x11/TargetTextCodec.h"

#include <QByteArrayList>
#include <QList>
#include <QStringDecoder>

namespace vb {

namespace {

bool isAscii(const QByteArray &bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

QString utf8OrLatin1(const QByteArray &bytes) {
    // Bytes that are all ASCII, or that are invalid UTF-8, are read as Latin-1. So a lone 0xE9
    // byte becomes "é", and C3 A9 also becomes "é" through UTF-8.
    if (isAscii(bytes) || !TargetTextCodec::isValidUtf8(bytes))
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(bytes);
}

// Compound text restricted to what Latin-1 and UTF-8 can say: the initial
// state (ASCII left half, Latin-1 right half), the designations that
// re-establish it, and UTF-8 segments. Any other designation switches to a
// national character set that is not decoded here.
std::optional<QString> compoundText(const QByteArray &bytes) {
    QString out;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const char c = bytes.at(i);
        if (c != '\x1b') {
            // Outside an escape, each byte is taken as Latin-1, which covers both the ASCII and
            // the right-half state.
            out.append(QLatin1Char(c));
            ++i;
            continue;
        }
        const QByteArray rest = bytes.mid(i, 3);
        if (rest == "\x1b(B" || rest == "\x1b-A") {
            i += 3;
        } else if (rest == "\x1b%G") {
            // A UTF-8 segment runs until the closing ESC % @ or, if that is missing, to the end of
            // the data. One invalid segment fails the whole decode.
            const qsizetype end = bytes.indexOf("\x1b%@", i + 3);
            const qsizetype stop = end < 0 ? n : end;
            const QByteArray segment = bytes.mid(i + 3, stop - i - 3);
            if (!TargetTextCodec::isValidUtf8(segment))
                return std::nullopt;
            out.append(QString::fromUtf8(segment));
            i = end < 0 ? n : end + 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

struct TextTarget {
    bool isPlain = false;
    QByteArray charset;
};

// For "text/plain; charset=\"UTF-8\"", isPlain is true and charset is "utf-8". If several charset
// parameters appear, the last one wins.
TextTarget parseTarget(const QByteArray &target) {
    TextTarget result;
    const QByteArrayList parts = target.split(';');
    result.isPlain = parts.value(0).trimmed().toLower() == "text/plain";
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts.at(i).trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq > 0 && param.left(eq).trimmed().toLower() == "charset")
            result.charset = param.mid(eq + 1).trimmed().toLower().replace('"', QByteArray());
    }
    return result;
}

} // namespace

std::optional<QString> TargetTextCodec::decode(const QByteArray &target, const QByteArray &type,
                                               QByteArray bytes) {
    const TextTarget mime = parseTarget(target);
    // UTF-16 is decoded before NULs are dropped, because trailing zero bytes belong to its code
    // units: "A" as 41 00 would lose its 00.
    if (mime.isPlain && (mime.charset == "utf-16" || mime.charset == "utf-16le"))
        return utf16(std::move(bytes), QStringConverter::Utf16LE);

    dropTrailingNuls(bytes);
    if (target == "UTF8_STRING" || target == "UTF-8")
        return utf8OrLatin1(bytes);
    if (mime.isPlain && (mime.charset == "utf-8" || mime.charset == "utf8")) {
        QString text = utf8OrLatin1(bytes);
        // Line ends are normalised only for the text/plain UTF-8 targets.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return text;
    }
    if (mime.isPlain && mime.charset.isEmpty())
        return utf8OrLatin1(bytes);
    if (target == "COMPOUND_TEXT" || (target == "TEXT" && type == "COMPOUND_TEXT"))
        return compoundText(bytes);
    // TEXT reaches this line only when its type is not COMPOUND_TEXT, so it is read like STRING.
    if (target == "STRING" || target == "TEXT")
        return utf8OrLatin1(bytes);
    // An unknown target gives nullopt, and readFormat then tries the next candidate.
    return std::nullopt;
}

QByteArray TargetTextCodec::encode(const QByteArray &target, const QString &text) {
    if (target != "STRING")
        return text.toUtf8();
    QByteArray latin1;
    latin1.reserve(text.size());
    // Iterating over UCS-4 turns a surrogate pair into one '?', so "é€" encodes as E9 3F.
    for (const char32_t code : text.toUcs4())
        latin1.append(code < 0x100 ? static_cast<char>(code) : '?');
    return latin1;
}

QByteArray TargetTextCodec::replyType(const QByteArray &target) {
    // TEXT is answered as UTF8_STRING, which matches encode() giving UTF-8 for every target except
    // STRING.
    return target == "TEXT" ? QByteArrayLiteral("UTF8_STRING") : target;
}

void TargetTextCodec::dropTrailingNuls(QByteArray &bytes) {
    qsizetype end = bytes.size();
    while (end > 0 && bytes.at(end - 1) == '\0')
        --end;
    bytes.truncate(end);
}

bool TargetTextCodec::isValidUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode() is lazy: the conversion runs when its result becomes a string.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString TargetTextCodec::utf16(QByteArray bytes, QStringConverter::Encoding unmarked) {
    QStringConverter::Encoding encoding = unmarked;
    // A byte order mark overrides `unmarked` and is removed before decoding.
    if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        bytes.remove(0, 2);
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        bytes.remove(0, 2);
    }
    // An odd final byte cannot form a code unit and is dropped. Trailing NUL characters are
    // removed after decoding, so 41 00 00 00 in little endian gives "A".
    if (bytes.size() % 2 != 0)
        bytes.chop(1);
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

} // namespace vb
