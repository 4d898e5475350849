/*
 * Reads RTF from a token stream and feeds the content sink in one pass. run() pulls tokens from
 * RtfTokenizer. A stack of GroupState, one per open brace, carries the destination, character
 * state and paragraph state; each new group copies its parent's entry. Each token is routed by the
 * current destination: body and list text go to text handling, while table text goes to the font,
 * colour or list table. Closing a group whose destination differs from its parent's commits what
 * that group built. Closing the outermost group, or reaching the end of input, finishes the last
 * paragraph or table.
 */
#include "store/RtfParser.h"

#include <algorithm>
#include <optional>

namespace vb {

RtfParser::RtfParser(QByteArrayView input, RtfContentSink &sink)
    : m_tokenizer(input)
    , m_sink(sink)
    , m_wantsFormats(sink.wantsFormats()) {}

void RtfParser::run() {
    // Anything before the document's opening brace (leading white space) is not RTF.
    while (!m_done) {
        const RtfToken token = m_tokenizer.next();
        using Type = RtfToken::Type;
        if (token.type == Type::End)
            break;
        // Until the first '{' there is no group state, so every other token is dropped. That brace
        // pushes the root state, a default GroupState.
        if (m_stack.empty()) {
            if (token.type == Type::GroupOpen)
                m_stack.emplace_back();
            continue;
        }
        // Bytes appended from Text and HexByte tokens are flushed before any other token.
        // Consecutive text and \' bytes therefore stay together, while a control word or group
        // change only affects what follows it.
        if (token.type != Type::Text && token.type != Type::HexByte)
            flushBytes();

        // Inside a skipped destination only braces matter. m_skipDepth counts nested groups, so in
        // {\*\foo {a} b} the inner '{' and '}' move it from 0 to 1 and back. The outer '}' then
        // pops the group whose destination is Skip.
        if (m_skipDepth > 0 || top().destination == Destination::Skip) {
            if (token.type == Type::GroupOpen)
                ++m_skipDepth;
            else if (token.type == Type::GroupClose && m_skipDepth > 0)
                --m_skipDepth;
            else if (token.type == Type::GroupClose)
                closeGroup();
            continue;
        }
        // The token after \* decides. An understood destination word proceeds normally. Anything
        // else, including an unknown word or a brace, marks the current group as skipped.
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
    // The input ended without its closing brace. What was read is still finished, unless
    // closeGroup already did so for the root.
    if (!m_stack.empty() && !m_done)
        finishDocument();
}

// Skips the fallback characters after \uN. True when the token was (entirely) consumed.
bool RtfParser::consumeUnicodeSkip(const RtfToken &token) {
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
    // One \' escape or one binary block counts as a single fallback character.
    case Type::HexByte:
    case Type::Binary:
        --m_unicodeSkipLeft;
        return true;
    case Type::ControlSymbol:
        // Control symbols that stand for a character count as one fallback; other symbols end the
        // skip.
        if (token.symbol == '~' || token.symbol == '_' || token.symbol == '-') {
            --m_unicodeSkipLeft;
            return true;
        }
        break;
    case Type::ControlWord: {
        const std::optional<RtfKeyword> keyword = RtfKeyword::find(token.bytes);
        // A word such as \emdash stands for one character, so it counts as one fallback.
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

void RtfParser::openGroup() {
    // A brace ends any pending fallback skip, both on opening and on closing.
    m_unicodeSkipLeft = 0;
    // At MaxGroupDepth the new group is not pushed. Setting m_skipDepth to 1 makes run() skip its
    // content, and the matching '}' only lowers the depth to 0 without popping.
    if (int(m_stack.size()) >= RtfParser::MaxGroupDepth) {
        m_skipDepth = 1;
        return;
    }
    // The child starts with the parent's destination and formatting. A \* seen in the parent does
    // not carry into it.
    GroupState state = top();
    state.ignorableNext = false;
    m_stack.push_back(state);
}

void RtfParser::closeGroup() {
    m_unicodeSkipLeft = 0;
    // The root group closing ends the document: the last paragraph or table is finished, and
    // m_done stops run() from reading further tokens.
    if (m_stack.size() == 1) {
        finishDocument();
        m_done = true;
        return;
    }
    const GroupState closed = top();
    m_stack.pop_back();
    GroupState &parent = top();
    // A nested group that kept its parent's destination finished nothing. The font table is the
    // exception: each {\f...} entry group must complete its name even though it stays in the
    // table.
    if (closed.destination == parent.destination && closed.destination != Destination::FontTable)
        return;
    switch (closed.destination) {
    case Destination::FontTable:
        // Completes the entry's name. When the \fonttbl group itself closes, no entry is left
        // open.
        finishFontName();
        if (parent.destination != Destination::FontTable)
            m_fonts.endEntries();
        break;
    // A picture is handed on only when its group sits directly in the body, as a bare \pict or one
    // inside \shppict, which keeps Body. Either way the picture state is reset.
    case Destination::Picture:
        if (parent.destination == Destination::Body)
            finishPicture();
        m_pictures.begin();
        break;
    case Destination::ListDefinition:
        m_lists.endList();
        break;
    case Destination::ListOverride:
        m_lists.endOverride();
        break;
    // \pn describes the paragraph it appears in, so its numbering fields are copied to the
    // enclosing group.
    case Destination::Numbering:
        // \pn describes the paragraph it appears in, which is the enclosing group's.
        parent.para.numbering = closed.para.numbering;
        parent.para.numberingLevel = closed.para.numberingLevel;
        break;
    default:
        break;
    }
}

void RtfParser::finishDocument() {
    flushBytes();
    // An open table is finished as a whole. Otherwise a paragraph with content but no \par is
    // still ended.
    if (m_table)
        finishTable();
    else if (m_paragraphHasContent)
        endParagraph();
}

void RtfParser::handleControlWord(const RtfToken &token) {
    const std::optional<RtfKeyword> keyword = RtfKeyword::find(token.bytes);
    // Control words not in the keyword list are ignored, including their parameter.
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
        m_pictures.apply(keyword->pictureWord(), token.parameter);
        break;
    case RtfKeyword::Group::Symbol:
        // Symbol words outside body or list text, for example in the font table, add nothing.
        if (top().destination == Destination::Body || top().destination == Destination::ListText)
            appendBodyCharacter(keyword->character());
        break;
    }
}

void RtfParser::handleDocumentWord(RtfDocumentWord word, const RtfToken &token) {
    const int param = token.parameter;
    switch (word) {
    case RtfDocumentWord::Ansi:
        m_ansiCodePage = RtfCodePage::Windows1252;
        break;
    case RtfDocumentWord::AnsiCodePage:
        // \ansicpg without a parameter, or with one that is 0 or negative, keeps the earlier code
        // page.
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
                m_lists.setLevelBullet(char16_t(std::clamp(codePoint, 0, 0xFFFF)));
            else
                appendCodePoint(codePoint);
            m_unicodeSkipLeft = top().unicodeSkip;
        }
        break;
    }
}

// Changes the current group's destination. \list, \listlevel and \listoverride take effect only
// inside their parent table's destination, and otherwise leave the destination as it is.
void RtfParser::enterDestination(RtfDestinationWord word) {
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
        m_colours.beginEntries();
        break;
    case RtfDestinationWord::Picture:
        state.destination = Destination::Picture;
        m_pictures.begin();
        break;
    case RtfDestinationWord::ListTable:
        state.destination = Destination::ListTable;
        break;
    case RtfDestinationWord::List:
        if (state.destination == Destination::ListTable) {
            state.destination = Destination::ListDefinition;
            m_lists.beginList();
        }
        break;
    case RtfDestinationWord::ListLevel:
        if (state.destination == Destination::ListDefinition) {
            state.destination = Destination::ListLevel;
            m_lists.beginLevel();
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
            m_lists.beginOverride();
        }
        break;
    case RtfDestinationWord::ListText:
        if (state.destination == Destination::Body) {
            state.destination = Destination::ListText;
            // A \listtext group collects the visible list marker separately. The character state
            // in force when it opens is kept beside it.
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
    // \shppict and \field-like groups keep the destination they inherited, so a picture or field
    // result inside the body is still read as body content.
    case RtfDestinationWord::ShapePicture:
    case RtfDestinationWord::Body:
        break;
    }
}

// Entries of the font, colour and list tables; these words mean nothing elsewhere.
void RtfParser::handleTableEntryWord(RtfTableEntryWord word, int param) {
    const Destination destination = top().destination;
    switch (word) {
    case RtfTableEntryWord::FontCharset:
        // The font charset number is turned into a code page. \cpg below overrides it only with a
        // positive value.
        if (destination == Destination::FontTable)
            m_fonts.setCodePage(RtfCodePage::forCharset(param));
        break;
    case RtfTableEntryWord::FontCodePage:
        if (destination == Destination::FontTable && param > 0)
            m_fonts.setCodePage(param);
        break;
    case RtfTableEntryWord::Red:
        if (destination == Destination::ColorTable)
            m_colours.setComponent(RtfColourTable::Component::Red, param);
        break;
    case RtfTableEntryWord::Green:
        if (destination == Destination::ColorTable)
            m_colours.setComponent(RtfColourTable::Component::Green, param);
        break;
    case RtfTableEntryWord::Blue:
        if (destination == Destination::ColorTable)
            m_colours.setComponent(RtfColourTable::Component::Blue, param);
        break;
    // \listid names the list in a \list group. In a \listoverride group it names the list that the
    // override points to.
    case RtfTableEntryWord::ListId:
        if (destination == Destination::ListDefinition)
            m_lists.setListId(param);
        else if (destination == Destination::ListOverride)
            m_lists.setOverrideListId(param);
        break;
    case RtfTableEntryWord::LevelNumberFormat:
        if (destination == Destination::ListLevel)
            m_lists.setLevelNumberFormat(param);
        break;
    }
}

// In the font table \f starts an entry; elsewhere it is the font of the text.
void RtfParser::handleCharacterWord(RtfCharacterWord word, const RtfToken &token) {
    // In the font table, \f first completes the previous entry's name, then starts entry N.
    // Outside it, \f changes the text's font through the character state.
    if (word == RtfCharacterWord::Font && top().destination == Destination::FontTable) {
        finishFontName();
        m_fonts.beginEntry(token.parameter);
        return;
    }
    top().chars.apply(word, token);
}

// In the list override table \ls numbers the override; elsewhere it puts the paragraph in a
// list.
void RtfParser::handleParagraphWord(RtfParagraphWord word, const RtfToken &token) {
    // \ls inside a \listoverride group is the override's number. It must not put the current
    // paragraph in a list.
    if (word == RtfParagraphWord::ListOverrideIndex &&
        top().destination == Destination::ListOverride) {
        m_lists.setOverrideIndex(token.parameter);
        return;
    }
    top().para.apply(word, token);
}

// The row definition (\trowd, \trleft, \cellx) is read in the body only: a nested row's, in
// \nesttableprops, is not the outer table's.
void RtfParser::handleRowWord(RtfRowWord word, int param) {
    // Merge words below are recorded regardless of destination. Only \trowd, \trleft and \cellx
    // are limited to the body.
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
            // \cellx closes one cell definition: the merge flags gathered since the previous
            // \cellx go with this right edge, then reset. Example:
            // \clmgf\cellx2000\clmrg\cellx4000 gives a first cell and a continuing cell.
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

void RtfParser::handleBreakWord(RtfBreakWord word) {
    const Destination destination = top().destination;
    switch (word) {
    case RtfBreakWord::Par:
        if (destination == Destination::Body)
            endCurrentParagraph();
        break;
    case RtfBreakWord::Section:
    case RtfBreakWord::Page:
        // A section or page break ends the current paragraph only when it has content and is
        // outside any table. It adds no mark of its own.
        if (destination == Destination::Body && m_paragraphHasContent && top().para.tableDepth == 0)
            endParagraph();
        break;
    case RtfBreakWord::Line:
        if (destination == Destination::Body)
            appendBodyCharacter(LineSeparator);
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
            // A nested cell's content is routed before the count of pending nested cells grows.
            // endNestedRow handles them when \nestrow arrives.
            routeBodyContent();
            ++m_pendingNestedCells;
        }
        break;
    case RtfBreakWord::NestedRow:
        // \nestrow usually appears inside \nesttableprops, so it is accepted there as well as in
        // the body.
        if (destination == Destination::Body || destination == Destination::NestedTableProperties)
            endNestedRow();
        break;
    }
}

void RtfParser::handleControlSymbol(char symbol) {
    switch (symbol) {
    case '*':
        // Marks the next token of this group for the \* check in run().
        top().ignorableNext = true;
        break;
    case '~':
        // \~ and \_ each append one fixed character. appendBodyCharacter receives them in any
        // destination.
        appendBodyCharacter(0x00A0);
        break;
    case '_':
        appendBodyCharacter(0x2011);
        break;
    // A backslash followed by a line break ends the paragraph in the body, as \par does.
    case '\n':
        if (top().destination == Destination::Body)
            endCurrentParagraph();
        break;
    default:
        // \- (an optional hyphen), \: and \| show nothing; neither do unknown symbols.
        break;
    }
}

void RtfParser::handleHexByte(unsigned char byte) {
    switch (top().destination) {
    case Destination::Body:
    case Destination::ListText:
    case Destination::FontTable:
    case Destination::LevelText: {
        // A \' byte is a single-byte view, routed like text so that it joins the surrounding name,
        // level text or body bytes.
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

void RtfParser::handleText(QByteArrayView bytes) {
    switch (top().destination) {
    case Destination::Body:
    case Destination::ListText: {
        // Control characters in RTF text are formatting of the file, except the tab.
        qsizetype start = 0;
        // Example: "ab\tc\r\n" appends "ab", flushes and adds a tab, then appends "c". The \r and
        // \n only cause flushes, and nothing follows them.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x20)
                continue;
            if (i > start)
                appendBytes(bytes.sliced(start, i - start));
            // Every control byte flushes, even a dropped one, so bytes on either side of it are
            // not flushed together.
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
        m_colours.readText(bytes);
        break;
    case Destination::Picture:
        m_pictures.readHex(bytes);
        break;
    case Destination::LevelText:
        levelText(bytes);
        break;
    default:
        break;
    }
}

void RtfParser::handleBinary(QByteArrayView bytes) {
    if (top().destination == Destination::Picture)
        m_pictures.readBinary(bytes);
}

// ---- Font and list table text ---------------------------------------------------------------

void RtfParser::fontTableText(QByteArrayView bytes) {
    // A name may arrive over several text tokens and \' bytes; it accumulates until a ';'.
    // Example: "Arial;" appends "Arial", completes the name, and stops on the empty rest.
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

void RtfParser::finishFontName() {
    flushBytes();
    // Called at ';', at a new \f and at group closes, so it must do nothing when no name is open.
    if (!m_fonts.isReadingName())
        return;
    // A high surrogate still waiting for its low half in the font name is handled by
    // breakSurrogate before the name is completed.
    if (m_pendingHighTarget == TextTarget::FontName)
        breakSurrogate();
    m_fonts.completeName();
}

// A level's \leveltext: a length byte, then the text, where a bullet level has its character.
void RtfParser::levelText(QByteArrayView bytes) {
    for (char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Control bytes and ';' are not offered as bullets. setLevelBullet keeps the first byte
        // that passes, mapped through the ANSI code page when that is single-byte, otherwise taken
        // as its own value.
        if (byte >= 0x20 && c != ';')
            m_lists.setLevelBullet(codePage(m_ansiCodePage).isSingleByte()
                                       ? codePage(m_ansiCodePage).map(byte)
                                       : char16_t(byte));
    }
}

// The parser lives only for this call. Everything it produces reaches the caller through the sink.
void RtfParser::parse(QByteArrayView input, RtfContentSink &sink) {
    RtfParser parser(input, sink);
    parser.run();
}

} // namespace vb
