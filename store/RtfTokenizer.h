#pragma once

#include <QByteArrayView>

namespace vb {

// One lexical unit of an RTF byte stream.
struct RtfToken {
    enum class Type {
        End,           // no input left
        GroupOpen,     // {
        GroupClose,    // }
        ControlWord,   // \letters with an optional signed parameter
        ControlSymbol, // \ and one non-letter; the escapes \\ \{ \} arrive as Text
        HexByte,       // \'hh
        Text,          // a run of plain bytes (never \, {, }, CR, LF or NUL)
        Binary,        // the bytes after \binN
    };
    Type type = Type::End;
    // ControlWord: its letters (possibly longer than RtfTokenizer::MaxWordLength, which names no
    // known word). Text and Binary: the bytes. Views into the tokenizer's input.
    QByteArrayView bytes;
    int parameter = 0;         // ControlWord only; clamped to +-RtfTokenizer::MaxParameter
    bool hasParameter = false; // ControlWord only
    char symbol = 0;           // ControlSymbol: the character after the backslash
    unsigned char byte = 0;    // HexByte: the value
};

// Splits RTF bytes into tokens in one forward pass. It never fails: malformed input (a lone
// backslash at the end, \' without two hex digits, digits beyond any integer range, \bin longer
// than the input) yields the nearest sensible tokens, and every call consumes at least one byte
// until End, so a caller's loop is linear in the input size.
class RtfTokenizer {
public:
    static constexpr int MaxWordLength = 32;
    static constexpr int MaxParameter = 2147483647;

    explicit RtfTokenizer(QByteArrayView input)
        : m_input(input) {}

    RtfToken next();
    // Bytes not yet consumed.
    qsizetype remaining() const { return m_input.size() - m_pos; }

private:
    RtfToken readBackslash();
    RtfToken readControlWord();

    QByteArrayView m_input;
    qsizetype m_pos = 0;
};

} // namespace vb
