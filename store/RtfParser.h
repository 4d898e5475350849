#pragma once

#include "store/RtfCharacterState.h"
#include "store/RtfCodePage.h"
#include "store/RtfColourTable.h"
#include "store/RtfContentSink.h"
#include "store/RtfFontTable.h"
#include "store/RtfKeyword.h"
#include "store/RtfListTable.h"
#include "store/RtfParagraphState.h"
#include "store/RtfPictureReader.h"
#include "store/RtfTableAssembler.h"
#include "store/RtfTokenizer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vb {

// Reads an RTF document and hands its content to a sink: text runs with their character
// format, pictures, and paragraph ends with their paragraph format.
//
// The mapping of RTF's structure onto paragraphs:
// - \par ends a paragraph; the text after the last \par becomes a paragraph only when it has
//   content, so a document ending in \par has no empty last paragraph.
// - \line is a U+2028 line separator; \sect and \page end a paragraph that has content.
// - Consecutive table rows (\intbl paragraphs, \cell, \row under a \trowd row definition)
//   make one table, handed to the sink once it ends (see RtfTableAssembler for its grid). A
//   \par inside a cell separates paragraphs of the cell; the \par that ends a cell's last
//   paragraph adds nothing. A nested table (\itap2, \nestcell, \nestrow) stays text of its
//   outer cell: one paragraph per nested row, its cells separated by tabs.
// - A list paragraph (\ls, or \pn) is reported with its list style; its \listtext or \pntext
//   (the literal bullet or number) is then dropped. Outside a list that text is kept.
// - Hidden text (\v), field instructions, headers, footers, footnotes, comments, document
//   information and the \nonshppict fallback of a \shppict picture are not content.
//
// Robustness: groups nest at most MaxGroupDepth deep (deeper groups are skipped, with a counter
// rather than recursion); a missing final } is fine and anything after the } that closes the
// document is ignored; lone surrogates become U+FFFD. Time and memory are linear in the input.
//
// The implementation: the reading of tokens, groups and control words in RtfParser.cpp (each
// group of control words, as RtfKeyword sorts them, in a handler of its own), text assembly and
// paragraph ends in RtfParserText.cpp, table rows and cells in RtfParserTables.cpp.
class RtfParser {
public:
    static constexpr int MaxGroupDepth = 256;

    static void parse(QByteArrayView input, RtfContentSink &sink);

private:
    static constexpr char16_t ReplacementCharacter = 0xFFFD;
    static constexpr char16_t LineSeparator = 0x2028;
    static constexpr int MaxCodePages = 16; // more in one document fall back to Windows-1252

    // What the text of a group is.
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

    struct GroupState {
        Destination destination = Destination::Body;
        bool ignorableNext = false; // \* seen: an unknown destination word skips the group
        int unicodeSkip = 1;        // \uc
        RtfCharacterState chars;
        RtfParagraphState para;
    };

    // Which text a decoded character belongs to.
    enum class TextTarget : unsigned char { None, Body, ListText, FontName };

    RtfParser(QByteArrayView input, RtfContentSink &sink);
    void run();

    GroupState &top() { return m_stack.back(); }

    // Tokens, groups and control words.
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

    // Font and list table text.
    void fontTableText(QByteArrayView bytes);
    void finishFontName();
    void levelText(QByteArrayView bytes);

    // Text assembly and paragraph ends.
    TextTarget textTarget();
    const RtfCodePage &codePage(int number);
    const RtfCodePage &currentCodePage();
    void appendBytes(QByteArrayView bytes);
    void flushBytes();
    void appendCodePoint(int codePoint);
    void appendToTarget(TextTarget target, char16_t unit);
    void breakSurrogate();
    bool beginBodyContent();
    void appendBodyCharacter(char16_t ch);
    void flushText();
    void resolveListText();
    RtfContentSink &output();
    void endParagraph();
    void endCurrentParagraph();
    void finishPicture();
    RtfParagraphFormat paragraphFormat(const RtfParagraphState &para) const;
    RtfCharFormat resolve(const RtfCharacterState &chars) const;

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
    RtfFontTable m_fonts;
    RtfColourTable m_colours;
    std::map<int, std::unique_ptr<RtfCodePage>> m_codePages;
    RtfListTable m_lists;

    // Text being assembled.
    QString m_text; // body text not yet given to the sink
    RtfCharacterState m_textChars;
    QString m_listText;
    RtfCharacterState m_listTextChars;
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

    RtfPictureReader m_pictures; // the \pict group being read
};

} // namespace vb
