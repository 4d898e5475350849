#include "store/RtfTokenizer.h"

namespace vb {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes that carry no content between tokens: line ends are formatting of the RTF text itself,
// and NUL arrives from clipboard owners that terminate the document with one.
bool isIgnorable(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

} // namespace

RtfToken RtfTokenizer::next() {
    while (m_pos < m_input.size() && isIgnorable(m_input[m_pos]))
        ++m_pos;
    RtfToken token;
    if (m_pos >= m_input.size())
        return token;
    const char c = m_input[m_pos];
    if (c == '{') {
        ++m_pos;
        token.type = RtfToken::Type::GroupOpen;
        return token;
    }
    if (c == '}') {
        ++m_pos;
        token.type = RtfToken::Type::GroupClose;
        return token;
    }
    if (c == '\\')
        return readBackslash();
    const qsizetype start = m_pos;
    while (m_pos < m_input.size()) {
        const char t = m_input[m_pos];
        if (t == '\\' || t == '{' || t == '}' || isIgnorable(t))
            break;
        ++m_pos;
    }
    token.type = RtfToken::Type::Text;
    token.bytes = m_input.sliced(start, m_pos - start);
    return token;
}

RtfToken RtfTokenizer::readBackslash() {
    ++m_pos; // the backslash
    RtfToken token;
    if (m_pos >= m_input.size())
        return token; // a lone backslash ends the input
    const char c = m_input[m_pos];
    if (isLetter(c))
        return readControlWord();
    ++m_pos;
    if (c == '\\' || c == '{' || c == '}') {
        token.type = RtfToken::Type::Text;
        token.bytes = m_input.sliced(m_pos - 1, 1);
        return token;
    }
    if (c == '\'') {
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_input.size()) {
            const int v = hexValue(m_input[m_pos]);
            if (v < 0)
                break;
            value = value * 16 + v;
            ++digits;
            ++m_pos;
        }
        if (digits < 2) {
            // A truncated escape stands for nothing; report it as an unknown symbol.
            token.type = RtfToken::Type::ControlSymbol;
            token.symbol = '\'';
            return token;
        }
        token.type = RtfToken::Type::HexByte;
        token.byte = static_cast<unsigned char>(value);
        return token;
    }
    token.type = RtfToken::Type::ControlSymbol;
    // A backslash before a line end is an old spelling of \par.
    token.symbol = (c == '\r') ? '\n' : c;
    return token;
}

RtfToken RtfTokenizer::readControlWord() {
    RtfToken token;
    token.type = RtfToken::Type::ControlWord;
    const qsizetype start = m_pos;
    while (m_pos < m_input.size() && isLetter(m_input[m_pos]))
        ++m_pos;
    token.bytes = m_input.sliced(start, m_pos - start);

    bool negative = false;
    if (m_pos + 1 < m_input.size() && m_input[m_pos] == '-' && isDigit(m_input[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < m_input.size() && isDigit(m_input[m_pos])) {
        token.hasParameter = true;
        long long value = 0;
        while (m_pos < m_input.size() && isDigit(m_input[m_pos])) {
            // Saturate instead of overflowing; every digit is still consumed.
            if (value <= MaxParameter)
                value = value * 10 + (m_input[m_pos] - '0');
            ++m_pos;
        }
        if (value > MaxParameter)
            value = MaxParameter;
        token.parameter = static_cast<int>(negative ? -value : value);
    }
    if (m_pos < m_input.size() && m_input[m_pos] == ' ')
        ++m_pos; // the delimiting space belongs to the control word

    if (token.bytes == QByteArrayView("bin")) {
        // \binN: the next N bytes are data, whatever they contain. N is bounded by what is left.
        qsizetype length = token.hasParameter && token.parameter > 0 ? token.parameter : 0;
        if (length > remaining())
            length = remaining();
        token.type = RtfToken::Type::Binary;
        token.bytes = m_input.sliced(m_pos, length);
        m_pos += length;
    }
    return token;
}

} // namespace vb
