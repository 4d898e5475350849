#pragma once

#include <QByteArrayView>

#include <optional>

namespace vb {

// The control words the RTF parser acts on, by what they do. Every other word is ignored (or,
// after \*, skipped together with its group).

// Document settings: the code page, the default font, Unicode characters.
enum class RtfDocumentWord : unsigned char {
    Ansi,
    AnsiCodePage,
    Mac,
    Pc,
    Pca,
    DefaultFont,
    UnicodeSkip,
    Unicode,
};

// Words that open a destination: a group whose text is something other than body text.
enum class RtfDestinationWord : unsigned char {
    Skip, // a destination that is not content: headers, comments, document information...
    FontTable,
    ColorTable,
    Picture,
    ShapePicture,
    ListTable,
    List,
    ListLevel,
    ListOverrideTable,
    ListOverride,
    ListText,
    LevelText,
    Numbering,
    NestedTableProperties,
    Body, // \field, \fldrslt: groups whose content is ordinary text
};

// Properties of an entry of the font, colour or list table.
enum class RtfTableEntryWord : unsigned char {
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    ListId,
    LevelNumberFormat,
};

// Character formatting.
enum class RtfCharacterWord : unsigned char {
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    StrikeOut,
    Font,
    FontSize,
    Foreground,
    Background,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Down,
    Hidden,
};

// Paragraph formatting: alignment, list membership, table membership, old-style numbering.
enum class RtfParagraphWord : unsigned char {
    ParagraphDefault,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    ListOverrideIndex,
    ListLevelIndex,
    InTable,
    TableDepth,
    NumberingBullet,
    NumberingBody,
    NumberingLevel,
    NumberingDecimal,
    NumberingLowerAlpha,
    NumberingUpperAlpha,
    NumberingLowerRoman,
    NumberingUpperRoman,
};

// A table row definition: its left edge and its cells' right boundaries and merges.
enum class RtfRowWord : unsigned char {
    RowDefaults,
    RowLeft,
    CellRight,
    CellMergeFirst,
    CellMerge,
    CellVerticalMergeFirst,
    CellVerticalMerge,
};

// Breaks in the text: paragraphs, lines, tabs, table cells and rows.
enum class RtfBreakWord : unsigned char {
    Par,
    Section,
    Page,
    Line,
    Tab,
    Cell,
    Row,
    NestedCell,
    NestedRow,
};

// A picture's kind and sizes.
enum class RtfPictureWord : unsigned char {
    PngBlip,
    JpegBlip,
    DibBitmap,
    EmfBlip,
    WindowsMetafile,
    OtherKind, // \macpict, \pmmetafile, \wbitmap: kinds that are not shown
    Width,
    Height,
    GoalWidth,
    GoalHeight,
    ScaleX,
    ScaleY,
};

// What a known control word is: its group and the word within the group, or for a word that
// stands for a character (\emdash, \lquote...) that character.
class RtfKeyword {
public:
    enum class Group : unsigned char {
        Document,
        Destination,
        TableEntry,
        Character,
        Paragraph,
        Row,
        Break,
        Picture,
        Symbol,
    };

    constexpr RtfKeyword(RtfDocumentWord word)
        : RtfKeyword(Group::Document, char16_t(word)) {}
    constexpr RtfKeyword(RtfDestinationWord word)
        : RtfKeyword(Group::Destination, char16_t(word)) {}
    constexpr RtfKeyword(RtfTableEntryWord word)
        : RtfKeyword(Group::TableEntry, char16_t(word)) {}
    constexpr RtfKeyword(RtfCharacterWord word)
        : RtfKeyword(Group::Character, char16_t(word)) {}
    constexpr RtfKeyword(RtfParagraphWord word)
        : RtfKeyword(Group::Paragraph, char16_t(word)) {}
    constexpr RtfKeyword(RtfRowWord word)
        : RtfKeyword(Group::Row, char16_t(word)) {}
    constexpr RtfKeyword(RtfBreakWord word)
        : RtfKeyword(Group::Break, char16_t(word)) {}
    constexpr RtfKeyword(RtfPictureWord word)
        : RtfKeyword(Group::Picture, char16_t(word)) {}
    static constexpr RtfKeyword symbol(char16_t character) {
        return RtfKeyword(Group::Symbol, character);
    }

    // The keyword a control word's letters name; nothing for a word the parser ignores.
    static std::optional<RtfKeyword> find(QByteArrayView word);

    constexpr Group group() const { return m_group; }
    constexpr RtfDocumentWord documentWord() const { return RtfDocumentWord(m_value); }
    constexpr RtfDestinationWord destinationWord() const { return RtfDestinationWord(m_value); }
    constexpr RtfTableEntryWord tableEntryWord() const { return RtfTableEntryWord(m_value); }
    constexpr RtfCharacterWord characterWord() const { return RtfCharacterWord(m_value); }
    constexpr RtfParagraphWord paragraphWord() const { return RtfParagraphWord(m_value); }
    constexpr RtfRowWord rowWord() const { return RtfRowWord(m_value); }
    constexpr RtfBreakWord breakWord() const { return RtfBreakWord(m_value); }
    constexpr RtfPictureWord pictureWord() const { return RtfPictureWord(m_value); }
    // The character a symbol stands for; 0 for other keywords.
    constexpr char16_t character() const { return m_group == Group::Symbol ? m_value : 0; }

    // A destination that \* does not cause to be skipped: the parser understands it.
    constexpr bool isUnderstoodDestination() const {
        return m_group == Group::Destination && destinationWord() != RtfDestinationWord::Skip;
    }

private:
    constexpr RtfKeyword(Group group, char16_t value)
        : m_group(group)
        , m_value(value) {}

    Group m_group;
    char16_t m_value; // the group's word, or a symbol's character
};

} // namespace vb
