#include "platform/x11/HtmlClipboardBlock.h"

#include "platform/x11/TargetTextCodec.h"

#include <QStringDecoder>

namespace vb {

namespace {

QByteArray utf8OrLatin1(const QByteArray &bytes) {
    return TargetTextCodec::isValidUtf8(bytes) ? bytes : QString::fromLatin1(bytes).toUtf8();
}

// The value of the first "charset=" in the head of an HTML document, lower
// case; empty when there is none.
QByteArray declaredCharset(const QByteArray &bytes) {
    const QByteArray head = bytes.left(4096).toLower();
    qsizetype at = head.indexOf("charset");
    while (at >= 0) {
        qsizetype i = at + 7;
        while (i < head.size() && (head.at(i) == ' ' || head.at(i) == '\t'))
            ++i;
        if (i < head.size() && head.at(i) == '=') {
            ++i;
            while (i < head.size() &&
                   (head.at(i) == ' ' || head.at(i) == '"' || head.at(i) == '\''))
                ++i;
            const qsizetype start = i;
            while (i < head.size()) {
                const char c = head.at(i);
                if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                      c == ':' || c == '.'))
                    break;
                ++i;
            }
            if (i > start)
                return head.mid(start, i - start);
        }
        at = head.indexOf("charset", at + 7);
    }
    return {};
}

// The text up to its first line break. (No regular expression: the text may
// hold unpaired surrogates, on which matching fails.)
QString firstLine(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' || text.at(i) == u'\n')
            return text.left(i);
    }
    return text;
}

} // namespace

QByteArray HtmlClipboardBlock::htmlToUtf8(const QByteArray &input) {
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        TargetTextCodec::dropTrailingNuls(bytes);
        return utf8OrLatin1(bytes);
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return TargetTextCodec::utf16(bytes, QStringConverter::Utf16LE).toUtf8();
    // Markup starts with ASCII, so UTF-16 without a mark shows as zero bytes
    // in every other position from the start.
    if (bytes.size() >= 4 && bytes.at(0) != '\0' && bytes.at(1) == '\0' && bytes.at(3) == '\0')
        return TargetTextCodec::utf16(bytes, QStringConverter::Utf16LE).toUtf8();
    if (bytes.size() >= 4 && bytes.at(0) == '\0' && bytes.at(2) == '\0' && bytes.at(1) != '\0')
        return TargetTextCodec::utf16(bytes, QStringConverter::Utf16BE).toUtf8();

    TargetTextCodec::dropTrailingNuls(bytes);
    const QByteArray charset = declaredCharset(bytes);
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8")
        return utf8OrLatin1(bytes);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" ||
        charset == "windows-1252")
        return QString::fromLatin1(bytes).toUtf8();
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (decoder.isValid()) {
        const QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text.toUtf8();
    }
    return utf8OrLatin1(bytes);
}

QString HtmlClipboardBlock::sourceUrl(const QByteArray &target, const QByteArray &bytes) {
    QString text;
    if (target == "text/x-moz-url-priv" || target == "text/x-moz-url") {
        text = TargetTextCodec::utf16(bytes, QStringConverter::Utf16LE);
    } else {
        QByteArray raw = bytes;
        TargetTextCodec::dropTrailingNuls(raw);
        text = QString::fromUtf8(utf8OrLatin1(raw));
    }
    return firstLine(text).trimmed();
}

QByteArray HtmlClipboardBlock::build(const QByteArray &input, const QString &sourceUrl) {
    // Readers take the block up to its first NUL; HTML has no use for one.
    QByteArray html = input;
    html.replace('\0', QByteArray());

    // Where the fragment lies inside the HTML.
    const QByteArray lower = html.toLower();
    qsizetype fragmentStart = -1;
    qsizetype fragmentEnd = -1;
    if (const qsizetype marker = lower.indexOf("<!--startfragment"); marker >= 0) {
        if (const qsizetype close = lower.indexOf("-->", marker); close >= 0)
            fragmentStart = close + 3;
    }
    if (fragmentStart >= 0)
        fragmentEnd = lower.indexOf("<!--endfragment", fragmentStart);
    const auto endsTagName = [&](qsizetype at) {
        return at >= lower.size() || QByteArrayView(">/ \t\r\n").contains(lower.at(at));
    };
    if (fragmentStart < 0) {
        qsizetype body = lower.indexOf("<body");
        while (body >= 0 && !endsTagName(body + 5))
            body = lower.indexOf("<body", body + 5);
        if (body >= 0) {
            if (const qsizetype close = lower.indexOf('>', body); close >= 0)
                fragmentStart = close + 1;
        }
    }
    if (fragmentStart < 0)
        fragmentStart = 0;
    if (fragmentEnd < 0) {
        qsizetype bodyEnd = lower.lastIndexOf("</body");
        while (bodyEnd >= fragmentStart && !endsTagName(bodyEnd + 6))
            bodyEnd = bodyEnd > 0 ? lower.lastIndexOf("</body", bodyEnd - 1) : -1;
        if (bodyEnd >= fragmentStart)
            fragmentEnd = bodyEnd;
    }
    if (fragmentEnd < 0)
        fragmentEnd = html.size();

    QString url = firstLine(sourceUrl);
    url.removeIf([](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7f; });
    const QByteArray urlLine =
        url.isEmpty() ? QByteArray() : QByteArrayLiteral("SourceURL:") + url.toUtf8() + "\r\n";

    static constexpr qsizetype OffsetLines = 4;
    static constexpr qsizetype Digits = 10;
    const qsizetype headerSize =
        qsizetype(sizeof("Version:0.9\r\n") - 1) +
        qsizetype(sizeof("StartHTML:EndHTML:StartFragment:EndFragment:") - 1) +
        OffsetLines * (Digits + 2) + urlLine.size();
    const auto offset = [](qsizetype value) {
        return QByteArray::number(value).rightJustified(Digits, '0');
    };
    QByteArray block;
    block.reserve(headerSize + html.size());
    block += "Version:0.9\r\n";
    block += "StartHTML:" + offset(headerSize) + "\r\n";
    block += "EndHTML:" + offset(headerSize + html.size()) + "\r\n";
    block += "StartFragment:" + offset(headerSize + fragmentStart) + "\r\n";
    block += "EndFragment:" + offset(headerSize + fragmentEnd) + "\r\n";
    block += urlLine;
    Q_ASSERT(block.size() == headerSize);
    block += html;
    return block;
}

} // namespace vb
