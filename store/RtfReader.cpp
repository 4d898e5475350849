#include "store/RtfReader.h"

#include <QStringDecoder>

#include "store/RtfContentSink.h"
#include "store/RtfDocumentBuilder.h"
#include "store/RtfParser.h"
#include "store/RtfPicture.h"

#include <QTextDocument>

#include <vector>

namespace vb {

namespace {

// Collects what DocumentText::plainText() gives for the document the builder makes, following
// the builder's structure: paragraphs, and each table after the current paragraph with a fresh
// block after it. Line separators become '\n', no-break spaces spaces, a picture U+FFFC.
class PlainTextCollector : public RtfContentSink {
public:
    bool wantsFormats() const override { return false; }
    bool acceptsPicture(const RtfPicture &picture) const override {
        // As the builder without a metafile renderer.
        return picture.kind != RtfPicture::Kind::Metafile && picture.hasReadableImage();
    }
    void text(QStringView text, const RtfCharFormat &) override {
        QString &target = startPendingBlock();
        const qsizetype start = target.size();
        target.append(text);
        for (qsizetype i = start; i < target.size(); ++i) {
            const char16_t ch = target.at(i).unicode();
            if (ch == 0x2028)
                target[i] = u'\n';
            else if (ch == 0x00A0)
                target[i] = u' ';
        }
    }
    void picture(const RtfPicture &, const RtfCharFormat &) override {
        startPendingBlock().append(QChar::ObjectReplacementCharacter);
    }
    void endParagraph(const RtfParagraphFormat &, const RtfCharFormat &) override {
        startPendingBlock();
        m_pendingBlock = true;
    }
    void beginTable(const RtfTableLayout &layout) override {
        m_layout = layout;
        m_cellTexts.assign(layout.cells.size(), QString());
        m_items.push_back({QString(), true});
        m_pendingBlock = false;
    }
    void beginCell(int index) override {
        m_cell = &m_cellTexts[size_t(index)];
        m_pendingBlock = false;
    }
    void endTable() override {
        m_items.back().text = tableText();
        m_items.push_back({});
        m_cell = nullptr;
        m_pendingBlock = false;
    }

    QString take() {
        // As DocumentText: the blocks Qt keeps before and after a table are not text.
        size_t first = 0;
        size_t last = m_items.size();
        if (m_items.size() >= 2 && !m_items[0].table && m_items[0].text.isEmpty() &&
            m_items[1].table)
            first = 1;
        if (last - first >= 2 && !m_items[last - 1].table && m_items[last - 1].text.isEmpty() &&
            m_items[last - 2].table)
            last -= 1;
        QString text;
        for (size_t i = first; i < last; ++i) {
            if (i > first)
                text += u'\n';
            text += m_items[i].text;
        }
        return text;
    }

private:
    struct Item {
        QString text;
        bool table = false;
    };

    // Where the next content goes: the current block, or a new one when the last has ended.
    QString &startPendingBlock() {
        QString &current = m_cell ? *m_cell : m_items.back().text;
        if (m_pendingBlock) {
            m_pendingBlock = false;
            if (m_cell) {
                current.append(u'\n');
            } else {
                m_items.push_back({});
                return m_items.back().text;
            }
        }
        return current;
    }

    // One line per row; a cell merged from the left adds no field, one merged from above an
    // empty one.
    QString tableText() const {
        const int columns = int(m_layout.columnWidths.size());
        std::vector<int> owner(size_t(m_layout.rows) * size_t(columns), -1);
        for (size_t i = 0; i < m_layout.cells.size(); ++i) {
            const RtfTableLayout::Cell &cell = m_layout.cells[i];
            for (int r = cell.row; r < cell.row + cell.rowSpan; ++r)
                for (int c = cell.column; c < cell.column + cell.columnSpan; ++c)
                    owner[size_t(r) * size_t(columns) + size_t(c)] = int(i);
        }
        QString text;
        for (int r = 0; r < m_layout.rows; ++r) {
            if (r > 0)
                text += u'\n';
            bool firstField = true;
            for (int c = 0; c < columns; ++c) {
                const int index = owner[size_t(r) * size_t(columns) + size_t(c)];
                if (index < 0)
                    continue;
                const RtfTableLayout::Cell &cell = m_layout.cells[size_t(index)];
                if (cell.column != c)
                    continue;
                if (!firstField)
                    text += u'\t';
                firstField = false;
                if (cell.row == r)
                    text += m_cellTexts[size_t(index)];
            }
        }
        return text;
    }

    std::vector<Item> m_items{Item()}; // the document's blocks and tables
    bool m_pendingBlock = false;       // the last block ended; the next content starts one
    RtfTableLayout m_layout;
    std::vector<QString> m_cellTexts;
    QString *m_cell = nullptr; // the cell being filled
};

} // namespace

void RtfReader::setMetafileRenderer(MetafileRenderer renderer) {
    m_renderer = std::move(renderer);
}

bool RtfReader::isRtf(QByteArrayView bytes) {
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

bool RtfReader::read(QByteArrayView bytes, QTextDocument &document) const {
    if (!isRtf(bytes))
        return false;
    const bool undoRedo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    {
        RtfDocumentBuilder builder(document, m_renderer);
        RtfParser::parse(bytes, builder);
    }
    document.setUndoRedoEnabled(undoRedo);
    return true;
}

QString RtfReader::plainPayloadText(QByteArrayView bytes) {
    // The 8-bit code page here is UTF-8; bytes that are not valid UTF-8 were
    // written under a single-byte code page and read as Latin-1 rather than
    // turned into replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes.data(), bytes.size());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString RtfReader::plainText(QByteArrayView bytes) {
    if (!isRtf(bytes))
        return plainPayloadText(bytes);
    PlainTextCollector collector;
    RtfParser::parse(bytes, collector);
    return collector.take();
}

} // namespace vb
