/*
 * Records each sink call as an item, in the order received, and replay() hands the items to
 * another sink in that same order. Pictures are copied into their own list, and each item refers
 * to its picture by index.
 */
#include "store/RtfContentRecorder.h"

#include <algorithm>

namespace vb {

void RtfContentRecorder::text(QStringView text, const RtfCharFormat &format) {
    Item item;
    item.kind = Item::Kind::Text;
    item.text = text.toString();
    item.format = format;
    m_items.push_back(std::move(item));
}

void RtfContentRecorder::picture(const RtfPicture &picture, const RtfCharFormat &format) {
    Item item;
    item.kind = Item::Kind::Picture;
    // The index is taken before push_back, so it equals the position the picture gets in
    // m_pictures.
    item.picture = int(m_pictures.size());
    item.format = format;
    m_pictures.push_back(picture);
    m_items.push_back(std::move(item));
}

void RtfContentRecorder::endParagraph(const RtfParagraphFormat &paragraph,
                                      const RtfCharFormat &format) {
    Item item;
    item.kind = Item::Kind::EndParagraph;
    item.format = format;
    item.paragraph = paragraph;
    m_items.push_back(std::move(item));
}

bool RtfContentRecorder::hasContent() const {
    // A cell that holds only paragraph ends counts as having no content.
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const Item &item) { return item.kind != Item::Kind::EndParagraph; });
}

void RtfContentRecorder::replay(RtfContentSink &sink, ParagraphEnds ends) const {
    static const QString lineSeparator(QChar(0x2028));
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        switch (item.kind) {
        case Item::Kind::Text:
            sink.text(item.text, item.format);
            break;
        case Item::Kind::Picture:
            sink.picture(m_pictures[size_t(item.picture)], item.format);
            break;
        case Item::Kind::EndParagraph:
            // In LineSeparators mode, a paragraph end becomes U+2028 in its mark's format, unless
            // it is the last item. For example, A, end, B, end replays as A, U+2028, B. The
            // paragraph formats are not used in this mode.
            if (ends == ParagraphEnds::Paragraphs)
                sink.endParagraph(item.paragraph, item.format);
            else if (i + 1 < m_items.size())
                sink.text(lineSeparator, item.format);
            break;
        }
    }
}

} // namespace vb
