/*
 * Adapts the clip list's tree view and its model to the ListExportSource interface that the
 * exports read. Counts, captions, cells and icon indexes come straight from the model. Widths,
 * column order and the header colour come from the view's header and palette. Nothing is cached,
 * so each call reflects the view as it is at that moment.
 */
#include "ui/ClipListExportSource.h"

#include "ui/ClipListModel.h"
#include "ui/UrlCellDelegate.h"

#include <QHeaderView>
#include <QPalette>
#include <QTreeView>

namespace vb {

// Only references are kept. The model is taken from the view once, here, so the view must already
// have its model set, and a model set on the view later is not seen.
ClipListExportSource::ClipListExportSource(const QTreeView &view, const UrlCellDelegate *delegate,
                                           int urlColumn)
    : m_view(view)
    , m_model(*view.model())
    , m_delegate(delegate)
    , m_urlColumn(urlColumn) {}

int ClipListExportSource::columnCount() const {
    return m_model.columnCount();
}

int ClipListExportSource::rowCount() const {
    return m_model.rowCount();
}

QString ClipListExportSource::caption(int column) const {
    return m_model.headerData(column, Qt::Horizontal).toString();
}

// A hidden column reports width 0 rather than the size its header section last had.
int ClipListExportSource::width(int column) const {
    return m_view.isColumnHidden(column) ? 0 : m_view.header()->sectionSize(column);
}

Qt::Alignment ClipListExportSource::alignment(int column) const {
    // Without an alignment value from the header, the column is left-aligned.
    const QVariant value = m_model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    return value.isValid() ? Qt::Alignment(value.toInt()) : Qt::Alignment(Qt::AlignLeft);
}

// Maps each visual position to its logical column. For example, when column 2 has been dragged to
// the front of three columns, the result is {2, 0, 1}.
QList<int> ClipListExportSource::displayOrder() const {
    QList<int> order;
    const QHeaderView *header = m_view.header();
    for (int visual = 0; visual < header->count(); ++visual)
        order.append(header->logicalIndex(visual));
    return order;
}

QString ClipListExportSource::cell(int row, int column) const {
    return m_model.data(m_model.index(row, column)).toString();
}

int ClipListExportSource::iconIndex(int row) const {
    return m_model.data(m_model.index(row, 0), ClipListModel::IconIndexRole).toInt();
}

// A cell is styled as a link only if it is in the URL column, the delegate exists with links
// enabled, and its text is non-empty. Every other cell gets a default ListCellStyle.
ListCellStyle ClipListExportSource::cellStyle(int row, int column) const {
    ListCellStyle style;
    if (column == m_urlColumn && m_delegate && m_delegate->linksEnabled() &&
        !cell(row, column).isEmpty()) {
        style.foreground = m_delegate->linkColor();
        style.underline = true;
    }
    return style;
}

QColor ClipListExportSource::headerBackground() const {
    return m_view.palette().color(QPalette::Button);
}

} // namespace vb
