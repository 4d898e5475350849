#include "store/RtfParser.h"

#include <algorithm>
#include <utility>

namespace vb {

// The parser's text assembly: bytes decoded in their code page into body text, list text or a
// font name; body text handed to the sink in runs of one format; paragraph ends.

RtfParser::TextTarget RtfParser::textTarget() {
    switch (top().destination) {
    case Destination::Body:
        return TextTarget::Body;
    case Destination::ListText:
        return TextTarget::ListText;
    case Destination::FontTable:
        if (m_fonts.isReadingName())
            return TextTarget::FontName;
        return TextTarget::None;
    default:
        return TextTarget::None;
    }
}

const RtfCodePage &RtfParser::codePage(int number) {
    auto it = m_codePages.find(number);
    if (it != m_codePages.end())
        return *it->second;
    if (int(m_codePages.size()) >= MaxCodePages)
        number = RtfCodePage::Windows1252; // a hostile document naming page after page
    it = m_codePages.find(number);
    if (it == m_codePages.end())
        it = m_codePages.emplace(number, std::make_unique<RtfCodePage>(number)).first;
    return *it->second;
}

const RtfCodePage &RtfParser::currentCodePage() {
    int font = -1;
    if (top().destination == Destination::FontTable)
        font = m_fonts.currentIndex();
    else
        font = top().chars.font >= 0 ? top().chars.font : m_defaultFont;
    const int page = font >= 0 ? m_fonts.codePage(font) : 0;
    return codePage(page > 0 ? page : m_ansiCodePage);
}

void RtfParser::appendBytes(QByteArrayView bytes) {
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

void RtfParser::flushBytes() {
    if (m_pendingBytes.isEmpty())
        return;
    const QString decoded = codePage(m_pendingBytesPage).decode(m_pendingBytes);
    m_pendingBytes.clear();
    for (QChar ch : decoded)
        appendToTarget(m_pendingBytesTarget, ch.unicode());
}

void RtfParser::appendCodePoint(int codePoint) {
    const TextTarget target = textTarget();
    if (target == TextTarget::None)
        return;
    if (target == TextTarget::Body && !beginBodyContent())
        return;
    if (codePoint < 0 || codePoint > 0x10FFFF) {
        appendToTarget(target, ReplacementCharacter);
    } else if (codePoint > 0xFFFF) {
        // Some writers put a whole code point in one \u.
        appendToTarget(target, QChar::highSurrogate(char32_t(codePoint)));
        appendToTarget(target, QChar::lowSurrogate(char32_t(codePoint)));
    } else {
        appendToTarget(target, char16_t(codePoint));
    }
}

void RtfParser::appendBodyCharacter(char16_t ch) {
    const TextTarget target = textTarget();
    if (target == TextTarget::None)
        return;
    if (target == TextTarget::Body && !beginBodyContent())
        return;
    appendToTarget(target, ch);
}

void RtfParser::appendToTarget(TextTarget target, char16_t unit) {
    QString *text = target == TextTarget::Body       ? &m_text
                    : target == TextTarget::ListText ? &m_listText
                    : target == TextTarget::FontName ? m_fonts.currentName()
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
        unit = ReplacementCharacter;
    // Characters a QTextDocument would take as block or frame boundaries, and NUL.
    switch (unit) {
    case 0:
    case u'\r':
        return;
    case u'\n':
    case 0x2029:
        unit = LineSeparator;
        break;
    case 0xFDD0:
    case 0xFDD1:
        unit = ReplacementCharacter;
        break;
    default:
        break;
    }
    if (target == TextTarget::FontName && text->size() >= RtfFontTable::MaxNameLength)
        return;
    text->append(QChar(unit));
}

void RtfParser::breakSurrogate() {
    if (!m_pendingHigh)
        return;
    const TextTarget target = m_pendingHighTarget;
    m_pendingHigh = 0;
    appendToTarget(target, ReplacementCharacter);
}

// Called before body content is added to the current paragraph. False for hidden text.
bool RtfParser::beginBodyContent() {
    const RtfCharacterState &chars = top().chars;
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
RtfContentSink &RtfParser::output() {
    if (m_table)
        return m_table->currentCell();
    return m_sink;
}

void RtfParser::flushText() {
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
void RtfParser::resolveListText() {
    m_listTextResolved = true;
    const RtfParagraphState &para = top().para;
    const bool inList =
        para.listOverride > 0 || para.numbering != RtfParagraphState::Numbering::None;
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

void RtfParser::endParagraph() {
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
void RtfParser::endCurrentParagraph() {
    if (top().para.tableDepth > 0) {
        endCellParagraph();
    } else {
        if (m_table)
            finishTable();
        endParagraph();
    }
}

void RtfParser::finishPicture() {
    if (!m_sink.acceptsPicture(m_pictures.picture()))
        return;
    if (!beginBodyContent())
        return;
    flushText();
    m_paragraphHasOutput = m_paragraphHasOutput || !m_table;
    output().picture(m_pictures.picture(), resolve(top().chars));
}

RtfParagraphFormat RtfParser::paragraphFormat(const RtfParagraphState &para) const {
    return para.format(m_lists);
}

RtfCharFormat RtfParser::resolve(const RtfCharacterState &chars) const {
    if (!m_wantsFormats)
        return RtfCharFormat();
    return chars.format(m_fonts, m_colours, m_defaultFont);
}

} // namespace vb
