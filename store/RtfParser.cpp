#include "store/RtfParser.h"

#include "store/RtfCodePage.h"
#include "store/RtfContentSink.h"
#include "store/RtfKeyword.h"
#include "store/RtfPicture.h"
#include "store/RtfTableAssembler.h"
#include "store/RtfTokenizer.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vb {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kLineSeparator = 0x2028;
constexpr int kMaxListLevels = 9;
constexpr int kMaxCodePages = 16;
constexpr int kMaxNameLength = 256;
constexpr int kMaxTableDepth = 64;

enum class Destination : unsigned char {
    Body,
    Skip,
    FontTable,
    ColorTable,
    Picture,
    ListTable,
    ListDefinition,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride,
    ListText,
    Numbering,
    NestedTableProperties, // the properties of a nested row, which end it with \nestrow
};

// Numbering styles of the old paragraph numbering (\pn).
enum class Numbering : unsigned char {
    None,
    Bullet,
    Decimal,
    LowerAlpha,
    UpperAlpha,
    LowerRoman,
    UpperRoman,
};

struct CharState {
    int font = -1; // -1: the document's default font
    int halfPoints = 0;
    int foreground = 0; // colour table index; 0 is the automatic colour
    int background = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool hidden = false;
    RtfCharFormat::Vertical vertical = RtfCharFormat::Vertical::Normal;

    bool operator==(const CharState &) const = default;
};

struct ParaState {
    Qt::Alignment alignment = Qt::AlignLeft;
    int listOverride = 0; // \ls; 0 outside a list
    int listLevel = 0;
    int tableDepth = 0; // \intbl, \itap: 1 in a table, 2 in a table nested in its cell...
    Numbering numbering = Numbering::None;
    int numberingLevel = 0;
};

struct GroupState {
    Destination destination = Destination::Body;
    bool ignorableNext = false; // \* seen: an unknown destination word skips the group
    int unicodeSkip = 1;        // \uc
    CharState chars;
    ParaState para;
};

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's ANSI code page
    bool nameComplete = false;
};

struct Colour {
    QRgb rgb = 0;
    bool defined = false; // false for the automatic colour (an entry with no components)
};

struct ListLevel {
    int numberFormat = 0; // \levelnfc
    char16_t bullet = 0;  // the character of a bullet level's \leveltext; 0 when unknown
};

struct ListDefinition {
    int id = 0;
    std::vector<ListLevel> levels;
};

// Which text a decoded character belongs to.
enum class TextTarget : unsigned char { None, Body, ListText, FontName };

class Parser {
public:
    Parser(QByteArrayView input, RtfContentSink &sink)
        : m_tokenizer(input)
        , m_sink(sink)
        , m_wantsFormats(sink.wantsFormats()) {}

    void run();

private:
    GroupState &top() { return m_stack.back(); }

    void openGroup();
    void closeGroup();
    void finishDocument();

    void handleText(QByteArrayView bytes);
    void handleHexByte(unsigned char byte);
    void handleControlWord(const RtfToken &token);
    void handleControlSymbol(char symbol);
    void handleBinary(QByteArrayView bytes);
    bool consumeUnicodeSkip(const RtfToken &token);
    void handleDocumentWord(RtfDocumentWord word, const RtfToken &token);
    void enterDestination(RtfDestinationWord word);
    void handleTableEntryWord(RtfTableEntryWord word, int param);
    void handleCharacterWord(RtfCharacterWord word, const RtfToken &token);
    void handleParagraphWord(RtfParagraphWord word, const RtfToken &token);
    void handleRowWord(RtfRowWord word, int param);
    void handleBreakWord(RtfBreakWord word);
    void handlePictureWord(RtfPictureWord word, int param);

    // Text assembly.
    TextTarget textTarget();
    const RtfCodePage &codePage(int number);
    const RtfCodePage &currentCodePage();
    void appendBytes(QByteArrayView bytes);
    void flushBytes();
    void appendUnit(char16_t unit);
    void appendCodePoint(int codePoint);
    void appendToTarget(TextTarget target, char16_t unit);
    void breakSurrogate();
    bool beginBodyContent();
    void appendBodyCharacter(char16_t ch);
    void flushText();
    void resolveListText();
    RtfContentSink &output();

    // Structure.
    void endParagraph();
    void endCurrentParagraph();
    void finishPicture();
    RtfParagraphFormat paragraphFormat(const ParaState &para) const;
    RtfCharFormat resolve(const CharState &chars) const;
    static QTextListFormat::Style bulletStyle(char16_t bullet, int level);

    // Table rows and cells.
    void routeBodyContent();
    void openCell();
    void emitPendingBreaks();
    void endCellParagraph();
    void emitCellParagraphEnds(int count);
    void endCell();
    void closeCell();
    void endRow();
    void endNestedRow();
    void finishTable();

    // Font, colour and list tables, pictures.
    void fontTableText(QByteArrayView bytes);
    void finishFontName();
    void colourTableText(QByteArrayView bytes);
    void pictureText(QByteArrayView bytes);
    void levelText(QByteArrayView bytes);
    void setLevelBullet(char16_t ch);

    RtfTokenizer m_tokenizer;
    RtfContentSink &m_sink;
    const bool m_wantsFormats;

    std::vector<GroupState> m_stack;
    int m_skipDepth = 0; // nesting inside a skipped group (or one beyond the depth limit)
    bool m_done = false;
    int m_unicodeSkipLeft = 0;

    // Document-wide settings and tables.
    int m_ansiCodePage = RtfCodePage::Windows1252;
    int m_defaultFont = -1;
    QHash<int, FontEntry> m_fonts;
    int m_currentFont = -1; // the font table entry being read
    std::vector<Colour> m_colours;
    Colour m_currentColour;
    std::map<int, std::unique_ptr<RtfCodePage>> m_codePages;
    QHash<int, std::vector<ListLevel>> m_lists; // \listid -> levels
    QHash<int, int> m_listOverrides;            // \ls -> \listid
    ListDefinition m_currentList;
    std::pair<int, int> m_currentOverride; // \listid, \ls

    // Text being assembled.
    QString m_text; // body text not yet given to the sink
    CharState m_textChars;
    QString m_listText;
    CharState m_listTextChars;
    QByteArray m_pendingBytes; // undecoded bytes of a multi-byte code page
    int m_pendingBytesPage = 0;
    TextTarget m_pendingBytesTarget = TextTarget::None;
    char16_t m_pendingHigh = 0; // a high surrogate waiting for its low half
    TextTarget m_pendingHighTarget = TextTarget::None;

    // Paragraph state.
    bool m_paragraphHasContent = false;
    bool m_paragraphHasOutput = false; // some of its content went to the sink already
    bool m_listTextResolved = false;

    // Table state. Rows are gathered until the table ends; the row definition is document-wide
    // and stays in force until the next \trowd.
    std::unique_ptr<RtfTableAssembler> m_table;
    RtfRowDefinition m_rowDefinition;
    RtfCellDefinition m_cellDefinition; // the properties for the next \cellx
    // Paragraphs ended in a cell since its last content, with the formats of the first and the
    // last of them (those between are empty).
    int m_pendingCellParagraphs = 0;
    std::pair<RtfParagraphFormat, RtfCharFormat> m_firstCellParagraphEnd;
    std::pair<RtfParagraphFormat, RtfCharFormat> m_lastCellParagraphEnd;
    int m_pendingNestedCells = 0; // nested cells ended since the last content

    RtfPicture m_picture;
    int m_pictureNibble = -1; // a first hex digit waiting for its second
};

void Parser::run() {
    // Anything before the document's opening brace (leading white space) is not RTF.
    while (!m_done) {
        const RtfToken token = m_tokenizer.next();
        using Type = RtfToken::Type;
        if (token.type == Type::End)
            break;
        if (m_stack.empty()) {
            if (token.type == Type::GroupOpen)
                m_stack.emplace_back();
            continue;
        }
        if (token.type != Type::Text && token.type != Type::HexByte)
            flushBytes();

        if (m_skipDepth > 0 || top().destination == Destination::Skip) {
            if (token.type == Type::GroupOpen)
                ++m_skipDepth;
            else if (token.type == Type::GroupClose && m_skipDepth > 0)
                --m_skipDepth;
            else if (token.type == Type::GroupClose)
                closeGroup();
            continue;
        }
        if (top().ignorableNext) {
            top().ignorableNext = false;
            const std::optional<RtfKeyword> keyword =
                token.type == Type::ControlWord ? RtfKeyword::find(token.bytes) : std::nullopt;
            if (!keyword || !keyword->isUnderstoodDestination()) {
                top().destination = Destination::Skip;
                if (token.type == Type::GroupOpen)
                    ++m_skipDepth;
                else if (token.type == Type::GroupClose)
                    closeGroup();
                continue;
            }
        }
        if (m_unicodeSkipLeft > 0 && consumeUnicodeSkip(token))
            continue;

        switch (token.type) {
        case Type::GroupOpen:
            openGroup();
            break;
        case Type::GroupClose:
            closeGroup();
            break;
        case Type::ControlWord:
            handleControlWord(token);
            break;
        case Type::ControlSymbol:
            handleControlSymbol(token.symbol);
            break;
        case Type::HexByte:
            handleHexByte(token.byte);
            break;
        case Type::Text:
            handleText(token.bytes);
            break;
        case Type::Binary:
            handleBinary(token.bytes);
            break;
        case Type::End:
            break;
        }
    }
    flushBytes();
    if (!m_stack.empty() && !m_done)
        finishDocument();
}

// Skips the fallback characters after \uN. True when the token was (entirely) consumed.
bool Parser::consumeUnicodeSkip(const RtfToken &token) {
    using Type = RtfToken::Type;
    switch (token.type) {
    case Type::Text: {
        const qsizetype skipped = std::min<qsizetype>(m_unicodeSkipLeft, token.bytes.size());
        m_unicodeSkipLeft -= int(skipped);
        if (skipped == token.bytes.size())
            return true;
        handleText(token.bytes.sliced(skipped));
        return true;
    }
    case Type::HexByte:
    case Type::Binary:
        --m_unicodeSkipLeft;
        return true;
    case Type::ControlSymbol:
        if (token.symbol == '~' || token.symbol == '_' || token.symbol == '-') {
            --m_unicodeSkipLeft;
            return true;
        }
        break;
    case Type::ControlWord: {
        const std::optional<RtfKeyword> keyword = RtfKeyword::find(token.bytes);
        if (keyword && keyword->group() == RtfKeyword::Group::Symbol) {
            --m_unicodeSkipLeft;
            return true;
        }
        break;
    }
    default:
        break;
    }
    // Fallbacks are characters; any other token (a group, a formatting word) ends them.
    m_unicodeSkipLeft = 0;
    return false;
}

void Parser::openGroup() {
    m_unicodeSkipLeft = 0;
    if (int(m_stack.size()) >= RtfParser::MaxGroupDepth) {
        m_skipDepth = 1;
        return;
    }
    GroupState state = top();
    state.ignorableNext = false;
    m_stack.push_back(state);
}

void Parser::closeGroup() {
    m_unicodeSkipLeft = 0;
    if (m_stack.size() == 1) {
        finishDocument();
        m_done = true;
        return;
    }
    const GroupState closed = top();
    m_stack.pop_back();
    GroupState &parent = top();
    if (closed.destination == parent.destination && closed.destination != Destination::FontTable)
        return;
    switch (closed.destination) {
    case Destination::FontTable:
        finishFontName();
        if (parent.destination != Destination::FontTable)
            m_currentFont = -1;
        break;
    case Destination::Picture:
        if (parent.destination == Destination::Body)
            finishPicture();
        m_picture = RtfPicture();
        m_pictureNibble = -1;
        break;
    case Destination::ListDefinition:
        if (m_currentList.id != 0)
            m_lists.insert(m_currentList.id, std::move(m_currentList.levels));
        m_currentList = ListDefinition();
        break;
    case Destination::ListOverride:
        if (m_currentOverride.second != 0)
            m_listOverrides.insert(m_currentOverride.second, m_currentOverride.first);
        m_currentOverride = {};
        break;
    case Destination::Numbering:
        // \pn describes the paragraph it appears in, which is the enclosing group's.
        parent.para.numbering = closed.para.numbering;
        parent.para.numberingLevel = closed.para.numberingLevel;
        break;
    default:
        break;
    }
}

void Parser::finishDocument() {
    flushBytes();
    if (m_table)
        finishTable();
    else if (m_paragraphHasContent)
        endParagraph();
}

void Parser::handleControlWord(const RtfToken &token) {
    const std::optional<RtfKeyword> keyword = RtfKeyword::find(token.bytes);
    if (!keyword)
        return;
    switch (keyword->group()) {
    case RtfKeyword::Group::Document:
        handleDocumentWord(keyword->documentWord(), token);
        break;
    case RtfKeyword::Group::Destination:
        enterDestination(keyword->destinationWord());
        break;
    case RtfKeyword::Group::TableEntry:
        handleTableEntryWord(keyword->tableEntryWord(), token.parameter);
        break;
    case RtfKeyword::Group::Character:
        handleCharacterWord(keyword->characterWord(), token);
        break;
    case RtfKeyword::Group::Paragraph:
        handleParagraphWord(keyword->paragraphWord(), token);
        break;
    case RtfKeyword::Group::Row:
        handleRowWord(keyword->rowWord(), token.parameter);
        break;
    case RtfKeyword::Group::Break:
        handleBreakWord(keyword->breakWord());
        break;
    case RtfKeyword::Group::Picture:
        handlePictureWord(keyword->pictureWord(), token.parameter);
        break;
    case RtfKeyword::Group::Symbol:
        if (top().destination == Destination::Body || top().destination == Destination::ListText)
            appendBodyCharacter(keyword->character());
        break;
    }
}

void Parser::handleDocumentWord(RtfDocumentWord word, const RtfToken &token) {
    const int param = token.parameter;
    switch (word) {
    case RtfDocumentWord::Ansi:
        m_ansiCodePage = RtfCodePage::Windows1252;
        break;
    case RtfDocumentWord::AnsiCodePage:
        if (token.hasParameter && param > 0)
            m_ansiCodePage = param;
        break;
    case RtfDocumentWord::Mac:
        m_ansiCodePage = 10000;
        break;
    case RtfDocumentWord::Pc:
        m_ansiCodePage = 437;
        break;
    case RtfDocumentWord::Pca:
        m_ansiCodePage = 850;
        break;
    case RtfDocumentWord::DefaultFont:
        if (token.hasParameter && param >= 0)
            m_defaultFont = param;
        break;
    case RtfDocumentWord::UnicodeSkip:
        top().unicodeSkip = std::clamp(param, 0, 255);
        break;
    case RtfDocumentWord::Unicode:
        if (token.hasParameter) {
            int codePoint = param;
            if (codePoint < 0 && codePoint >= -32768)
                codePoint += 65536; // RTF writes 16-bit values signed
            if (top().destination == Destination::LevelText)
                setLevelBullet(char16_t(std::clamp(codePoint, 0, 0xFFFF)));
            else
                appendCodePoint(codePoint);
            m_unicodeSkipLeft = top().unicodeSkip;
        }
        break;
    }
}

void Parser::enterDestination(RtfDestinationWord word) {
    GroupState &state = top();
    switch (word) {
    case RtfDestinationWord::Skip:
        state.destination = Destination::Skip;
        break;
    case RtfDestinationWord::FontTable:
        state.destination = Destination::FontTable;
        break;
    case RtfDestinationWord::ColorTable:
        state.destination = Destination::ColorTable;
        m_currentColour = Colour();
        break;
    case RtfDestinationWord::Picture:
        state.destination = Destination::Picture;
        m_picture = RtfPicture();
        m_pictureNibble = -1;
        break;
    case RtfDestinationWord::ListTable:
        state.destination = Destination::ListTable;
        break;
    case RtfDestinationWord::List:
        if (state.destination == Destination::ListTable) {
            state.destination = Destination::ListDefinition;
            m_currentList = ListDefinition();
        }
        break;
    case RtfDestinationWord::ListLevel:
        if (state.destination == Destination::ListDefinition) {
            state.destination = Destination::ListLevel;
            if (m_currentList.levels.size() < kMaxListLevels)
                m_currentList.levels.emplace_back();
        }
        break;
    case RtfDestinationWord::LevelText:
        state.destination = state.destination == Destination::ListLevel ? Destination::LevelText
                                                                        : Destination::Skip;
        break;
    case RtfDestinationWord::ListOverrideTable:
        state.destination = Destination::ListOverrideTable;
        break;
    case RtfDestinationWord::ListOverride:
        if (state.destination == Destination::ListOverrideTable) {
            state.destination = Destination::ListOverride;
            m_currentOverride = {};
        }
        break;
    case RtfDestinationWord::ListText:
        if (state.destination == Destination::Body) {
            state.destination = Destination::ListText;
            m_listText.clear();
            m_listTextChars = state.chars;
        } else {
            state.destination = Destination::Skip;
        }
        break;
    case RtfDestinationWord::Numbering:
        state.destination = Destination::Numbering;
        break;
    case RtfDestinationWord::NestedTableProperties:
        state.destination = state.destination == Destination::Body
                                ? Destination::NestedTableProperties
                                : Destination::Skip;
        break;
    case RtfDestinationWord::ShapePicture:
    case RtfDestinationWord::Body:
        break;
    }
}

// Entries of the font, colour and list tables; these words mean nothing elsewhere.
void Parser::handleTableEntryWord(RtfTableEntryWord word, int param) {
    const Destination destination = top().destination;
    switch (word) {
    case RtfTableEntryWord::FontCharset:
        if (destination == Destination::FontTable && m_currentFont >= 0)
            m_fonts[m_currentFont].codePage = RtfCodePage::forCharset(param);
        break;
    case RtfTableEntryWord::FontCodePage:
        if (destination == Destination::FontTable && m_currentFont >= 0 && param > 0)
            m_fonts[m_currentFont].codePage = param;
        break;
    case RtfTableEntryWord::Red:
    case RtfTableEntryWord::Green:
    case RtfTableEntryWord::Blue:
        if (destination == Destination::ColorTable) {
            const int value = std::clamp(param, 0, 255);
            const QRgb rgb = m_currentColour.rgb;
            if (word == RtfTableEntryWord::Red)
                m_currentColour.rgb = qRgb(value, qGreen(rgb), qBlue(rgb));
            else if (word == RtfTableEntryWord::Green)
                m_currentColour.rgb = qRgb(qRed(rgb), value, qBlue(rgb));
            else
                m_currentColour.rgb = qRgb(qRed(rgb), qGreen(rgb), value);
            m_currentColour.defined = true;
        }
        break;
    case RtfTableEntryWord::ListId:
        if (destination == Destination::ListDefinition)
            m_currentList.id = param;
        else if (destination == Destination::ListOverride)
            m_currentOverride.first = param;
        break;
    case RtfTableEntryWord::LevelNumberFormat:
        if (destination == Destination::ListLevel && !m_currentList.levels.empty())
            m_currentList.levels.back().numberFormat = param;
        break;
    }
}

void Parser::handleCharacterWord(RtfCharacterWord word, const RtfToken &token) {
    const int param = token.parameter;
    const bool on = !token.hasParameter || param != 0;
    CharState &chars = top().chars;
    switch (word) {
    case RtfCharacterWord::Plain:
        chars = CharState();
        break;
    case RtfCharacterWord::Bold:
        chars.bold = on;
        break;
    case RtfCharacterWord::Italic:
        chars.italic = on;
        break;
    case RtfCharacterWord::Underline:
        chars.underline = on;
        break;
    case RtfCharacterWord::UnderlineNone:
        chars.underline = false;
        break;
    case RtfCharacterWord::StrikeOut:
        chars.strikeOut = on;
        break;
    case RtfCharacterWord::Font:
        // In the font table \f starts an entry.
        if (top().destination == Destination::FontTable) {
            finishFontName();
            m_currentFont = param;
            m_fonts[param] = FontEntry();
        } else if (token.hasParameter) {
            chars.font = param;
        }
        break;
    case RtfCharacterWord::FontSize:
        chars.halfPoints = token.hasParameter ? std::clamp(param, 0, 3276) : 24;
        break;
    case RtfCharacterWord::Foreground:
        chars.foreground = std::max(param, 0);
        break;
    case RtfCharacterWord::Background:
        chars.background = std::max(param, 0);
        break;
    case RtfCharacterWord::Super:
        chars.vertical = RtfCharFormat::Vertical::Super;
        break;
    case RtfCharacterWord::Sub:
        chars.vertical = RtfCharFormat::Vertical::Sub;
        break;
    case RtfCharacterWord::NoSuperSub:
        chars.vertical = RtfCharFormat::Vertical::Normal;
        break;
    case RtfCharacterWord::Up:
        chars.vertical = on ? RtfCharFormat::Vertical::Super : RtfCharFormat::Vertical::Normal;
        break;
    case RtfCharacterWord::Down:
        chars.vertical = on ? RtfCharFormat::Vertical::Sub : RtfCharFormat::Vertical::Normal;
        break;
    case RtfCharacterWord::Hidden:
        chars.hidden = on;
        break;
    }
}

void Parser::handleParagraphWord(RtfParagraphWord word, const RtfToken &token) {
    const int param = token.parameter;
    const bool on = !token.hasParameter || param != 0;
    ParaState &para = top().para;
    switch (word) {
    case RtfParagraphWord::ParagraphDefault:
        para = ParaState();
        break;
    case RtfParagraphWord::AlignLeft:
        para.alignment = Qt::AlignLeft;
        break;
    case RtfParagraphWord::AlignCenter:
        para.alignment = Qt::AlignHCenter;
        break;
    case RtfParagraphWord::AlignRight:
        para.alignment = Qt::AlignRight;
        break;
    case RtfParagraphWord::AlignJustify:
        para.alignment = Qt::AlignJustify;
        break;
    case RtfParagraphWord::ListOverrideIndex:
        // In the list override table \ls numbers the override.
        if (top().destination == Destination::ListOverride)
            m_currentOverride.second = param;
        else
            para.listOverride = std::max(param, 0);
        break;
    case RtfParagraphWord::ListLevelIndex:
        para.listLevel = std::clamp(param, 0, kMaxListLevels - 1);
        break;
    case RtfParagraphWord::InTable:
        para.tableDepth = on ? std::max(para.tableDepth, 1) : 0;
        break;
    case RtfParagraphWord::TableDepth:
        para.tableDepth = std::clamp(param, 0, kMaxTableDepth);
        break;
    case RtfParagraphWord::NumberingBullet:
        para.numbering = Numbering::Bullet;
        break;
    case RtfParagraphWord::NumberingBody:
        if (para.numbering == Numbering::None || para.numbering == Numbering::Bullet)
            para.numbering = Numbering::Decimal;
        break;
    case RtfParagraphWord::NumberingLevel:
        para.numberingLevel = std::clamp(param - 1, 0, kMaxListLevels - 1);
        if (para.numbering == Numbering::None || para.numbering == Numbering::Bullet)
            para.numbering = Numbering::Decimal;
        break;
    case RtfParagraphWord::NumberingDecimal:
    case RtfParagraphWord::NumberingLowerAlpha:
    case RtfParagraphWord::NumberingUpperAlpha:
    case RtfParagraphWord::NumberingLowerRoman:
    case RtfParagraphWord::NumberingUpperRoman:
        if (para.numbering != Numbering::Bullet) {
            para.numbering = word == RtfParagraphWord::NumberingDecimal      ? Numbering::Decimal
                             : word == RtfParagraphWord::NumberingLowerAlpha ? Numbering::LowerAlpha
                             : word == RtfParagraphWord::NumberingUpperAlpha ? Numbering::UpperAlpha
                             : word == RtfParagraphWord::NumberingLowerRoman
                                 ? Numbering::LowerRoman
                                 : Numbering::UpperRoman;
        }
        break;
    }
}

// The row definition (\trowd, \trleft, \cellx) is read in the body only: a nested row's, in
// \nesttableprops, is not the outer table's.
void Parser::handleRowWord(RtfRowWord word, int param) {
    const bool inBody = top().destination == Destination::Body;
    switch (word) {
    case RtfRowWord::RowDefaults:
        if (inBody) {
            m_rowDefinition = RtfRowDefinition();
            m_cellDefinition = RtfCellDefinition();
        }
        break;
    case RtfRowWord::RowLeft:
        if (inBody)
            m_rowDefinition.left = param;
        break;
    case RtfRowWord::CellRight:
        if (inBody) {
            m_cellDefinition.right = param;
            m_rowDefinition.cells.push_back(m_cellDefinition);
            m_cellDefinition = RtfCellDefinition();
        }
        break;
    case RtfRowWord::CellMergeFirst:
        m_cellDefinition.horizontal = RtfCellMerge::First;
        break;
    case RtfRowWord::CellMerge:
        m_cellDefinition.horizontal = RtfCellMerge::Continue;
        break;
    case RtfRowWord::CellVerticalMergeFirst:
        m_cellDefinition.vertical = RtfCellMerge::First;
        break;
    case RtfRowWord::CellVerticalMerge:
        m_cellDefinition.vertical = RtfCellMerge::Continue;
        break;
    }
}

void Parser::handleBreakWord(RtfBreakWord word) {
    const Destination destination = top().destination;
    switch (word) {
    case RtfBreakWord::Par:
        if (destination == Destination::Body)
            endCurrentParagraph();
        break;
    case RtfBreakWord::Section:
    case RtfBreakWord::Page:
        if (destination == Destination::Body && m_paragraphHasContent && top().para.tableDepth == 0)
            endParagraph();
        break;
    case RtfBreakWord::Line:
        if (destination == Destination::Body)
            appendBodyCharacter(kLineSeparator);
        break;
    case RtfBreakWord::Tab:
        if (destination == Destination::Body || destination == Destination::ListText)
            appendBodyCharacter(u'\t');
        break;
    case RtfBreakWord::Cell:
        if (destination == Destination::Body)
            endCell();
        break;
    case RtfBreakWord::Row:
        if (destination == Destination::Body)
            endRow();
        break;
    case RtfBreakWord::NestedCell:
        if (destination == Destination::Body) {
            routeBodyContent();
            ++m_pendingNestedCells;
        }
        break;
    case RtfBreakWord::NestedRow:
        if (destination == Destination::Body || destination == Destination::NestedTableProperties)
            endNestedRow();
        break;
    }
}

void Parser::handlePictureWord(RtfPictureWord word, int param) {
    switch (word) {
    case RtfPictureWord::PngBlip:
        m_picture.kind = RtfPicture::Kind::Png;
        break;
    case RtfPictureWord::JpegBlip:
        m_picture.kind = RtfPicture::Kind::Jpeg;
        break;
    case RtfPictureWord::DibBitmap:
        m_picture.kind = RtfPicture::Kind::Dib;
        break;
    case RtfPictureWord::EmfBlip:
        m_picture.kind = RtfPicture::Kind::Metafile;
        break;
    case RtfPictureWord::WindowsMetafile:
        m_picture.kind = RtfPicture::Kind::WindowsMetafile;
        break;
    case RtfPictureWord::OtherKind:
        m_picture.kind = RtfPicture::Kind::None;
        break;
    case RtfPictureWord::Width:
        m_picture.pictureWidth = param;
        break;
    case RtfPictureWord::Height:
        m_picture.pictureHeight = param;
        break;
    case RtfPictureWord::GoalWidth:
        m_picture.goalWidth = param;
        break;
    case RtfPictureWord::GoalHeight:
        m_picture.goalHeight = param;
        break;
    case RtfPictureWord::ScaleX:
        m_picture.scaleX = param;
        break;
    case RtfPictureWord::ScaleY:
        m_picture.scaleY = param;
        break;
    }
}

void Parser::handleControlSymbol(char symbol) {
    switch (symbol) {
    case '*':
        top().ignorableNext = true;
        break;
    case '~':
        appendBodyCharacter(0x00A0);
        break;
    case '_':
        appendBodyCharacter(0x2011);
        break;
    case '\n':
        if (top().destination == Destination::Body)
            endCurrentParagraph();
        break;
    default:
        // \- (an optional hyphen), \: and \| show nothing; neither do unknown symbols.
        break;
    }
}

void Parser::handleHexByte(unsigned char byte) {
    switch (top().destination) {
    case Destination::Body:
    case Destination::ListText:
    case Destination::FontTable:
    case Destination::LevelText: {
        const char c = char(byte);
        if (top().destination == Destination::FontTable)
            fontTableText(QByteArrayView(&c, 1));
        else if (top().destination == Destination::LevelText)
            levelText(QByteArrayView(&c, 1));
        else
            appendBytes(QByteArrayView(&c, 1));
        break;
    }
    default:
        break;
    }
}

void Parser::handleText(QByteArrayView bytes) {
    switch (top().destination) {
    case Destination::Body:
    case Destination::ListText: {
        // Control characters in RTF text are formatting of the file, except the tab.
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x20)
                continue;
            if (i > start)
                appendBytes(bytes.sliced(start, i - start));
            flushBytes();
            if (c == '\t')
                appendBodyCharacter(u'\t');
            start = i + 1;
        }
        if (start < bytes.size())
            appendBytes(bytes.sliced(start));
        break;
    }
    case Destination::FontTable:
        fontTableText(bytes);
        break;
    case Destination::ColorTable:
        colourTableText(bytes);
        break;
    case Destination::Picture:
        pictureText(bytes);
        break;
    case Destination::LevelText:
        levelText(bytes);
        break;
    default:
        break;
    }
}

void Parser::handleBinary(QByteArrayView bytes) {
    if (top().destination == Destination::Picture) {
        if (m_pictureNibble >= 0) {
            m_picture.data.append(char(m_pictureNibble << 4));
            m_pictureNibble = -1;
        }
        m_picture.data.append(bytes);
    }
}

// ---- Text assembly -------------------------------------------------------------------------

TextTarget Parser::textTarget() {
    switch (top().destination) {
    case Destination::Body:
        return TextTarget::Body;
    case Destination::ListText:
        return TextTarget::ListText;
    case Destination::FontTable:
        if (m_currentFont >= 0 && !m_fonts.value(m_currentFont).nameComplete)
            return TextTarget::FontName;
        return TextTarget::None;
    default:
        return TextTarget::None;
    }
}

const RtfCodePage &Parser::codePage(int number) {
    auto it = m_codePages.find(number);
    if (it != m_codePages.end())
        return *it->second;
    if (int(m_codePages.size()) >= kMaxCodePages)
        number = RtfCodePage::Windows1252; // a hostile document naming page after page
    it = m_codePages.find(number);
    if (it == m_codePages.end())
        it = m_codePages.emplace(number, std::make_unique<RtfCodePage>(number)).first;
    return *it->second;
}

const RtfCodePage &Parser::currentCodePage() {
    int font = -1;
    if (top().destination == Destination::FontTable)
        font = m_currentFont;
    else
        font = top().chars.font >= 0 ? top().chars.font : m_defaultFont;
    int page = 0;
    if (font >= 0) {
        const auto it = m_fonts.constFind(font);
        if (it != m_fonts.cend())
            page = it->codePage;
    }
    return codePage(page > 0 ? page : m_ansiCodePage);
}

void Parser::appendBytes(QByteArrayView bytes) {
    const TextTarget target = textTarget();
    if (target == TextTarget::None || bytes.isEmpty())
        return;
    if (target == TextTarget::Body && !beginBodyContent())
        return;
    const RtfCodePage &page = currentCodePage();
    if (page.isSingleByte()) {
        for (char c : bytes)
            appendToTarget(target, page.map(static_cast<unsigned char>(c)));
        return;
    }
    if (!m_pendingBytes.isEmpty() &&
        (m_pendingBytesPage != page.number() || m_pendingBytesTarget != target))
        flushBytes();
    m_pendingBytes.append(bytes);
    m_pendingBytesPage = page.number();
    m_pendingBytesTarget = target;
}

void Parser::flushBytes() {
    if (m_pendingBytes.isEmpty())
        return;
    const QString decoded = codePage(m_pendingBytesPage).decode(m_pendingBytes);
    m_pendingBytes.clear();
    for (QChar ch : decoded)
        appendToTarget(m_pendingBytesTarget, ch.unicode());
}

void Parser::appendCodePoint(int codePoint) {
    const TextTarget target = textTarget();
    if (target == TextTarget::None)
        return;
    if (target == TextTarget::Body && !beginBodyContent())
        return;
    if (codePoint < 0 || codePoint > 0x10FFFF) {
        appendToTarget(target, kReplacement);
    } else if (codePoint > 0xFFFF) {
        // Some writers put a whole code point in one \u.
        appendToTarget(target, QChar::highSurrogate(char32_t(codePoint)));
        appendToTarget(target, QChar::lowSurrogate(char32_t(codePoint)));
    } else {
        appendToTarget(target, char16_t(codePoint));
    }
}

void Parser::appendBodyCharacter(char16_t ch) {
    const TextTarget target = textTarget();
    if (target == TextTarget::None)
        return;
    if (target == TextTarget::Body && !beginBodyContent())
        return;
    appendToTarget(target, ch);
}

void Parser::appendToTarget(TextTarget target, char16_t unit) {
    QString *text = target == TextTarget::Body       ? &m_text
                    : target == TextTarget::ListText ? &m_listText
                    : target == TextTarget::FontName ? &m_fonts[m_currentFont].name
                                                     : nullptr;
    if (!text)
        return;
    if (m_pendingHigh) {
        QString *highText = m_pendingHighTarget == target ? text : nullptr;
        const bool paired = highText && QChar::isLowSurrogate(unit);
        if (paired) {
            text->append(QChar(m_pendingHigh));
            text->append(QChar(unit));
            m_pendingHigh = 0;
            return;
        }
        breakSurrogate();
    }
    if (QChar::isHighSurrogate(unit)) {
        m_pendingHigh = unit;
        m_pendingHighTarget = target;
        return;
    }
    if (QChar::isLowSurrogate(unit))
        unit = kReplacement;
    // Characters a QTextDocument would take as block or frame boundaries, and NUL.
    switch (unit) {
    case 0:
    case u'\r':
        return;
    case u'\n':
    case 0x2029:
        unit = kLineSeparator;
        break;
    case 0xFDD0:
    case 0xFDD1:
        unit = kReplacement;
        break;
    default:
        break;
    }
    if (target == TextTarget::FontName && text->size() >= kMaxNameLength)
        return;
    text->append(QChar(unit));
}

void Parser::breakSurrogate() {
    if (!m_pendingHigh)
        return;
    const TextTarget target = m_pendingHighTarget;
    m_pendingHigh = 0;
    appendToTarget(target, kReplacement);
}

// Called before body content is added to the current paragraph. False for hidden text.
bool Parser::beginBodyContent() {
    const CharState &chars = top().chars;
    if (chars.hidden)
        return false;
    routeBodyContent();
    emitPendingBreaks();
    if (!m_listTextResolved)
        resolveListText();
    m_paragraphHasContent = true;
    if (m_wantsFormats && !m_text.isEmpty() && !(m_textChars == chars))
        flushText();
    if (m_text.isEmpty())
        m_textChars = chars;
    return true;
}

// Where body content goes: the document's sink, or the current table cell.
RtfContentSink &Parser::output() {
    if (m_table)
        return m_table->currentCell();
    return m_sink;
}

void Parser::flushText() {
    if (m_pendingHighTarget == TextTarget::Body)
        breakSurrogate();
    if (m_text.isEmpty())
        return;
    m_paragraphHasOutput = m_paragraphHasOutput || !m_table;
    output().text(m_text, resolve(m_textChars));
    m_text.clear();
}

// The \listtext of a paragraph (its literal bullet or number) is shown only when the paragraph
// turns out not to be a list paragraph; the decision waits for the paragraph's first content
// because writers put \ls after the \listtext group.
void Parser::resolveListText() {
    m_listTextResolved = true;
    const ParaState &para = top().para;
    const bool inList = para.listOverride > 0 || para.numbering != Numbering::None;
    if (m_listText.isEmpty() || inList) {
        m_listText.clear();
        return;
    }
    const QString listText = std::move(m_listText);
    m_listText.clear();
    emitPendingBreaks();
    if (m_wantsFormats && !m_text.isEmpty() && !(m_textChars == m_listTextChars))
        flushText();
    if (m_text.isEmpty())
        m_textChars = m_listTextChars;
    m_text.append(listText);
    m_paragraphHasContent = true;
}

// ---- Structure -----------------------------------------------------------------------------

void Parser::endParagraph() {
    if (!m_listTextResolved)
        resolveListText();
    flushText();
    output().endParagraph(paragraphFormat(top().para), resolve(top().chars));
    m_paragraphHasContent = false;
    m_paragraphHasOutput = false;
    m_listTextResolved = false;
    m_listText.clear();
    m_pendingNestedCells = 0;
}

// \par: ends a paragraph of the current cell in a table paragraph, otherwise of the body.
void Parser::endCurrentParagraph() {
    if (top().para.tableDepth > 0) {
        endCellParagraph();
    } else {
        if (m_table)
            finishTable();
        endParagraph();
    }
}

void Parser::finishPicture() {
    if (!m_sink.acceptsPicture(m_picture))
        return;
    if (!beginBodyContent())
        return;
    flushText();
    m_paragraphHasOutput = m_paragraphHasOutput || !m_table;
    output().picture(m_picture, resolve(top().chars));
}

RtfParagraphFormat Parser::paragraphFormat(const ParaState &para) const {
    RtfParagraphFormat format;
    format.alignment = para.alignment;
    if (para.listOverride > 0) {
        ListLevel level{23, 0}; // a bullet when the list table does not say otherwise
        const auto list = m_listOverrides.constFind(para.listOverride);
        if (list != m_listOverrides.cend()) {
            const auto levels = m_lists.constFind(*list);
            if (levels != m_lists.cend() && para.listLevel < int(levels->size()))
                level = (*levels)[size_t(para.listLevel)];
        }
        switch (level.numberFormat) {
        case 23:
            format.listStyle = bulletStyle(level.bullet, para.listLevel);
            break;
        case 1:
            format.listStyle = QTextListFormat::ListUpperRoman;
            break;
        case 2:
            format.listStyle = QTextListFormat::ListLowerRoman;
            break;
        case 3:
            format.listStyle = QTextListFormat::ListUpperAlpha;
            break;
        case 4:
            format.listStyle = QTextListFormat::ListLowerAlpha;
            break;
        case 255:
            return format; // a list level without a number or bullet
        default:
            format.listStyle = QTextListFormat::ListDecimal;
            break;
        }
        format.listKey = para.listOverride;
        format.listLevel = para.listLevel;
        return format;
    }
    switch (para.numbering) {
    case Numbering::None:
        return format;
    case Numbering::Bullet:
        format.listStyle = QTextListFormat::ListDisc;
        break;
    case Numbering::Decimal:
        format.listStyle = QTextListFormat::ListDecimal;
        break;
    case Numbering::LowerAlpha:
        format.listStyle = QTextListFormat::ListLowerAlpha;
        break;
    case Numbering::UpperAlpha:
        format.listStyle = QTextListFormat::ListUpperAlpha;
        break;
    case Numbering::LowerRoman:
        format.listStyle = QTextListFormat::ListLowerRoman;
        break;
    case Numbering::UpperRoman:
        format.listStyle = QTextListFormat::ListUpperRoman;
        break;
    }
    // Old-style numbering has no list identity: one list per style.
    format.listKey = -1 - int(para.numbering);
    format.listLevel = para.numberingLevel;
    return format;
}

// The list style of a bullet level: from its bullet character where that is a circle or a
// square (word processors write U+F0A7, a square in a symbol font, and 'o' in a text font for a
// circle), otherwise a disc; without a known character, disc, circle and square by level.
QTextListFormat::Style Parser::bulletStyle(char16_t bullet, int level) {
    switch (bullet) {
    case 0:
        return level % 3 == 0   ? QTextListFormat::ListDisc
               : level % 3 == 1 ? QTextListFormat::ListCircle
                                : QTextListFormat::ListSquare;
    case u'o':
    case 0x25CB:
    case 0x25E6:
        return QTextListFormat::ListCircle;
    case 0x25A0:
    case 0x25AA:
    case 0x25FE:
    case 0xF0A7:
        return QTextListFormat::ListSquare;
    default:
        return QTextListFormat::ListDisc;
    }
}

RtfCharFormat Parser::resolve(const CharState &chars) const {
    RtfCharFormat format;
    if (!m_wantsFormats)
        return format;
    const int font = chars.font >= 0 ? chars.font : m_defaultFont;
    if (font >= 0) {
        const auto it = m_fonts.constFind(font);
        if (it != m_fonts.cend())
            format.family = it->name;
    }
    format.halfPoints = chars.halfPoints;
    if (chars.foreground > 0 && size_t(chars.foreground) < m_colours.size() &&
        m_colours[size_t(chars.foreground)].defined) {
        format.hasForeground = true;
        format.foreground = m_colours[size_t(chars.foreground)].rgb;
    }
    if (chars.background > 0 && size_t(chars.background) < m_colours.size() &&
        m_colours[size_t(chars.background)].defined) {
        format.hasBackground = true;
        format.background = m_colours[size_t(chars.background)].rgb;
    }
    format.bold = chars.bold;
    format.italic = chars.italic;
    format.underline = chars.underline;
    format.strikeOut = chars.strikeOut;
    format.vertical = chars.vertical;
    return format;
}

// ---- Table rows and cells ------------------------------------------------------------------

// Content of a table paragraph goes to the current cell; other content ends an open table.
void Parser::routeBodyContent() {
    if (top().para.tableDepth > 0)
        openCell();
    else if (m_table)
        finishTable();
}

// Makes the current cell the destination of body content, opening a table and a row as needed.
void Parser::openCell() {
    if (!m_table) {
        // The paragraph's text not yet given to the sink becomes the cell's: a \cell without
        // \intbl makes its paragraph a cell.
        if (m_paragraphHasOutput)
            flushText();
        m_paragraphHasOutput = false;
        m_table = std::make_unique<RtfTableAssembler>(m_sink);
    }
    m_table->currentCell();
}

// Hands over what waits for the next content of a cell: the ends of the paragraphs before it,
// and the tabs before a nested cell (written when its content starts, so the last nested cell
// of a row gets none).
void Parser::emitPendingBreaks() {
    if (m_pendingCellParagraphs > 0) {
        flushText();
        emitCellParagraphEnds(m_pendingCellParagraphs);
    }
    if (m_pendingNestedCells > 0) {
        const int tabs = std::exchange(m_pendingNestedCells, 0);
        const CharState &chars = top().chars;
        if (m_wantsFormats && !m_text.isEmpty() && !(m_textChars == chars))
            flushText();
        if (m_text.isEmpty())
            m_textChars = chars;
        m_text.append(QString(tabs, u'\t'));
        m_paragraphHasContent = true;
    }
}

// A paragraph end inside a cell waits for more of the cell: writers end a cell's last
// paragraph with \par too, and that \par adds nothing.
void Parser::endCellParagraph() {
    openCell();
    if (!m_listTextResolved)
        resolveListText();
    flushText();
    std::pair format(paragraphFormat(top().para), resolve(top().chars));
    if (m_pendingCellParagraphs == 0)
        m_firstCellParagraphEnd = format;
    m_lastCellParagraphEnd = std::move(format);
    ++m_pendingCellParagraphs;
    m_paragraphHasContent = false;
    m_listTextResolved = false;
    m_listText.clear();
    m_pendingNestedCells = 0;
}

void Parser::emitCellParagraphEnds(int count) {
    m_pendingCellParagraphs = 0;
    RtfContentSink &cell = output();
    for (int i = 0; i < count; ++i) {
        const auto &[paragraph, chars] = i == 0 ? m_firstCellParagraphEnd : m_lastCellParagraphEnd;
        cell.endParagraph(paragraph, chars);
    }
}

// A \cell outside a table paragraph makes the paragraph a cell.
void Parser::endCell() {
    if (top().para.tableDepth == 0)
        top().para.tableDepth = 1;
    openCell();
    closeCell();
}

// Ends the current cell's last paragraph, unless a \par just did, and the cell.
void Parser::closeCell() {
    if (m_pendingNestedCells > 1) {
        m_pendingNestedCells -= 1;
        emitPendingBreaks();
    }
    if (!m_listTextResolved)
        resolveListText();
    flushText();
    if (m_pendingCellParagraphs > 0)
        emitCellParagraphEnds(m_pendingCellParagraphs);
    else
        output().endParagraph(paragraphFormat(top().para), resolve(top().chars));
    m_table->endCell();
    m_paragraphHasContent = false;
    m_listTextResolved = false;
    m_listText.clear();
    m_pendingNestedCells = 0;
}

// Ends the open row; content after the row's last \cell (its \cell missing) is one more cell.
void Parser::endRow() {
    if (!m_table || !m_table->hasOpenRow())
        return;
    flushText();
    if (m_pendingCellParagraphs > 0 || m_pendingNestedCells > 0 ||
        !m_table->currentCell().isEmpty())
        closeCell();
    m_table->endRow(m_rowDefinition);
}

// A nested table is kept as text of the cell it is in: a nested row is a paragraph of that
// cell, its cells separated by tabs (cells that end empty at the row's end keep their tabs).
void Parser::endNestedRow() {
    routeBodyContent();
    if (m_pendingNestedCells > 1) {
        m_pendingNestedCells -= 1;
        emitPendingBreaks();
    }
    m_pendingNestedCells = 0;
    endCurrentParagraph();
}

void Parser::finishTable() {
    endRow();
    const std::unique_ptr<RtfTableAssembler> table = std::move(m_table);
    table->finish(m_sink);
    m_paragraphHasContent = false;
    m_paragraphHasOutput = false;
    m_pendingCellParagraphs = 0;
    m_pendingNestedCells = 0;
}

// ---- Font, colour and list tables, pictures ------------------------------------------------

void Parser::fontTableText(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qsizetype semicolon = bytes.indexOf(';');
        const QByteArrayView name = semicolon < 0 ? bytes : bytes.first(semicolon);
        appendBytes(name);
        if (semicolon < 0)
            return;
        flushBytes();
        finishFontName();
        bytes = bytes.sliced(semicolon + 1);
    }
}

void Parser::finishFontName() {
    flushBytes();
    if (m_currentFont < 0)
        return;
    const auto it = m_fonts.find(m_currentFont);
    if (it == m_fonts.end() || it->nameComplete)
        return;
    if (m_pendingHighTarget == TextTarget::FontName)
        breakSurrogate();
    it->name = it->name.trimmed();
    it->nameComplete = true;
}

void Parser::colourTableText(QByteArrayView bytes) {
    for (char c : bytes) {
        if (c != ';')
            continue;
        m_colours.push_back(m_currentColour);
        m_currentColour = Colour();
    }
}

void Parser::pictureText(QByteArrayView bytes) {
    for (char c : bytes) {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            continue; // white space between hex digits
        if (m_pictureNibble < 0) {
            m_pictureNibble = value;
        } else {
            m_picture.data.append(char((m_pictureNibble << 4) | value));
            m_pictureNibble = -1;
        }
    }
}

// A level's \leveltext: a length byte, then the text, where a bullet level has its character.
void Parser::levelText(QByteArrayView bytes) {
    for (char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && c != ';')
            setLevelBullet(codePage(m_ansiCodePage).isSingleByte()
                               ? codePage(m_ansiCodePage).map(byte)
                               : char16_t(byte));
    }
}

void Parser::setLevelBullet(char16_t ch) {
    if (!m_currentList.levels.empty() && m_currentList.levels.back().bullet == 0)
        m_currentList.levels.back().bullet = ch;
}

} // namespace

void RtfParser::parse(QByteArrayView input, RtfContentSink &sink) {
    Parser parser(input, sink);
    parser.run();
}

} // namespace vb
