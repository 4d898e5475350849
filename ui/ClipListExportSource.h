#pragma once

#include "tools/ListExportSource.h"

class QAbstractItemModel;
class QTreeView;

namespace vb {

class UrlCellDelegate;

// The clip list as the exports read it, through the view and its model only:
// the rows the model holds in the order it holds them (the order shown), the
// columns as the header shows them, and the URL column drawn as links when
// the delegate draws it so.
class ClipListExportSource final : public ListExportSource {
public:
    // `delegate` may be null (no link drawing). All must outlive the source.
    ClipListExportSource(const QTreeView &view, const UrlCellDelegate *delegate, int urlColumn);

    int columnCount() const override;
    int rowCount() const override;
    QString caption(int column) const override;
    int width(int column) const override;
    Qt::Alignment alignment(int column) const override;
    QList<int> displayOrder() const override;
    QString cell(int row, int column) const override;
    int iconIndex(int row) const override;
    ListCellStyle cellStyle(int row, int column) const override;
    QColor headerBackground() const override;

private:
    const QTreeView &m_view;
    const QAbstractItemModel &m_model;
    const UrlCellDelegate *m_delegate;
    int m_urlColumn;
};

} // namespace vb
