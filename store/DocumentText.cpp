#include "store/DocumentText.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <vector>

namespace vb {

namespace {

// A block's text as QTextDocument::toPlainText() gives it.
QString blockText(const QTextBlock &block) {
    QString text = block.text();
    for (QChar &ch : text) {
        switch (ch.unicode()) {
        case 0xFDD0: // frame boundaries
        case 0xFDD1:
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            ch = u'\n';
            break;
        case QChar::Nbsp:
            ch = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

QString framedText(QTextFrame::iterator it);

QString tableText(const QTextTable &table) {
    QString text;
    for (int row = 0; row < table.rows(); ++row) {
        if (row > 0)
            text += u'\n';
        bool firstField = true;
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            if (cell.column() != column)
                continue; // inside a cell merged from the left
            if (!firstField)
                text += u'\t';
            firstField = false;
            if (cell.row() == row)
                text += framedText(cell.begin());
        }
    }
    return text;
}

// The text of the blocks and frames from `it` to the end of its frame or cell, joined by '\n'.
QString framedText(QTextFrame::iterator it) {
    struct Item {
        QString text;
        bool frame = false;
    };
    std::vector<Item> items;
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            const auto *table = qobject_cast<const QTextTable *>(frame);
            items.push_back({table ? tableText(*table) : framedText(frame->begin()), true});
        } else {
            items.push_back({blockText(it.currentBlock()), false});
        }
    }
    // A frame always has a block before and after it.
    size_t first = 0;
    size_t last = items.size();
    if (items.size() >= 2 && !items[0].frame && items[0].text.isEmpty() && items[1].frame)
        first = 1;
    if (last - first >= 2 && !items[last - 1].frame && items[last - 1].text.isEmpty() &&
        items[last - 2].frame)
        last -= 1;
    QString text;
    for (size_t i = first; i < last; ++i) {
        if (i > first)
            text += u'\n';
        text += items[i].text;
    }
    return text;
}

} // namespace

QString DocumentText::plainText(const QTextDocument &document) {
    const QTextFrame *root = document.rootFrame();
    return framedText(root->begin());
}

} // namespace vb
