#pragma once

#include "store/RtfContentSink.h"
#include "store/RtfPicture.h"

#include <QString>

#include <vector>

namespace vb {

// Keeps the content of one table cell until the table is complete: a table's grid is known only
// after its last row, and only then can its cells be handed to the real sink. Answers the
// sink's questions (formats, pictures) as that sink does. Cells hold no tables of their own.
class RtfContentRecorder : public RtfContentSink {
public:
    // How replay() hands over paragraph ends.
    enum class ParagraphEnds : unsigned char {
        Paragraphs,     // as they were recorded
        LineSeparators, // within one paragraph: U+2028 between paragraphs, the last end dropped
    };

    explicit RtfContentRecorder(const RtfContentSink &target)
        : m_target(&target) {}

    bool wantsFormats() const override { return m_target->wantsFormats(); }
    bool acceptsPicture(const RtfPicture &picture) const override {
        return m_target->acceptsPicture(picture);
    }
    void text(QStringView text, const RtfCharFormat &format) override;
    void picture(const RtfPicture &picture, const RtfCharFormat &format) override;
    void endParagraph(const RtfParagraphFormat &paragraph, const RtfCharFormat &format) override;
    // Never called: the parser gives a cell no table.
    void beginTable(const RtfTableLayout &) override {}
    void beginCell(int) override {}
    void endTable() override {}

    bool isEmpty() const { return m_items.empty(); }
    // Whether any text or picture was recorded (paragraph ends alone are no content).
    bool hasContent() const;
    void replay(RtfContentSink &sink, ParagraphEnds ends = ParagraphEnds::Paragraphs) const;

private:
    struct Item {
        enum class Kind : unsigned char { Text, Picture, EndParagraph };
        Kind kind = Kind::Text;
        int picture = -1; // index in m_pictures
        QString text;
        RtfCharFormat format;
        RtfParagraphFormat paragraph;
    };

    const RtfContentSink *m_target;
    std::vector<Item> m_items;
    std::vector<RtfPicture> m_pictures;
};

} // namespace vb
