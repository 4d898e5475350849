#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <optional>

namespace vb {

// Text as X selection owners send it and as the program answers it, per
// target. Pure functions.
class TargetTextCodec {
public:
    // The text in `bytes`, which an owner sent for `target` with the reply
    // type `type` (an atom name; TEXT is answered with various types).
    // Trailing NUL bytes are dropped. nullopt when the target carries no
    // text this program can decode (compound text in a national encoding).
    //
    // Per target:
    // - UTF8_STRING, UTF-8: UTF-8.
    // - text/plain;charset=utf-8: UTF-8; CRLF becomes LF (GTK adds the CRs
    //   to this target only).
    // - text/plain;charset=utf-16: UTF-16, little-endian unless a byte-order
    //   mark says otherwise.
    // - text/plain: UTF-8 (Qt's convention), Latin-1 when the bytes are not
    //   UTF-8. GTK and Firefox put ASCII with \uXXXX escapes here; those are
    //   left as they are, because the same bytes are what a Qt program sends
    //   for text that really contains a backslash and a "u". Owners that
    //   escape always offer UTF8_STRING too, which is read first.
    // - STRING, TEXT: Latin-1 by the rules, but Chromium and LibreOffice put
    //   UTF-8 there: bytes that are valid UTF-8 and not plain ASCII are read
    //   as UTF-8, anything else as Latin-1.
    // - COMPOUND_TEXT: ASCII and Latin-1 with embedded UTF-8 segments
    //   (ESC % G ... ESC % @); other character sets give nullopt.
    static std::optional<QString> decode(const QByteArray &target, const QByteArray &type,
                                         QByteArray bytes);

    // The bytes the program answers for a text target: Latin-1 with '?' for
    // other characters for STRING, UTF-8 for everything else.
    static QByteArray encode(const QByteArray &target, const QString &text);
    // The reply type for a text target: UTF8_STRING for TEXT (the owner
    // chooses), the target itself otherwise.
    static QByteArray replyType(const QByteArray &target);

    // Removes the NUL bytes many owners put after their data.
    static void dropTrailingNuls(QByteArray &bytes);
    // True when the bytes are well-formed UTF-8.
    static bool isValidUtf8(const QByteArray &bytes);
    // UTF-16 text: a byte-order mark chooses the order (and is dropped),
    // unmarked text is taken in `unmarked` order; an odd last byte and
    // trailing NULs are dropped.
    static QString utf16(QByteArray bytes, QStringConverter::Encoding unmarked);
};

} // namespace vb
