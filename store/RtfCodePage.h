#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <memory>

namespace vb {

// A code page that an RTF document names for its 8-bit text (\ansicpg, \cpg, \fcharset, \mac,
// \pc). The Windows pages 1250 to 1258 decode through tables of our own, one character per byte;
// other pages (double-byte Asian pages, DOS and Mac pages) through QStringDecoder where Qt knows
// them. A page nobody knows decodes as windows-1252, the default of RTF.
class RtfCodePage {
public:
    static constexpr int Windows1252 = 1252;

    explicit RtfCodePage(int number);
    ~RtfCodePage();
    RtfCodePage(const RtfCodePage &) = delete;
    RtfCodePage &operator=(const RtfCodePage &) = delete;

    // The code page number this object decodes, after falling back (so 1252 for unknown pages).
    int number() const { return m_number; }
    // True when every byte is one character: decode byte by byte with map().
    bool isSingleByte() const { return m_high != nullptr; }
    // The character of a byte on a single-byte page; U+FFFD for bytes the page leaves undefined.
    char16_t map(unsigned char byte) const {
        return byte < 0x80 ? char16_t(byte) : m_high[byte - 0x80];
    }
    // Decodes a complete byte sequence on any page (a trailing incomplete character is dropped).
    QString decode(QByteArrayView bytes) const;

    // The code page a \fcharsetN selects, or 0 when the font uses the document's ANSI code page
    // (ANSI, default, symbol and unknown character sets).
    static int forCharset(int charset);
    // The windows-1252 byte of a character, or -1 when the page has none (ASCII maps to itself).
    static int toWindows1252(char16_t ch);

private:
    int m_number = Windows1252;
    const char16_t *m_high = nullptr;
    std::unique_ptr<QStringDecoder> m_decoder;
};

} // namespace vb
