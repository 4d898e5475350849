#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace vb {

// Draws one column's cells (the clip list's URL column) as links, in the
// link colour and underlined, and reports a left click on a cell's text as a
// link click. The click is then handled: the view does not treat it as an
// ordinary click on the row (the press before it has already selected the
// row). With links off the column is drawn and acts like any other.
class UrlCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    UrlCellDelegate(int column, QObject *parent = nullptr);

    void setLinksEnabled(bool on) { m_enabled = on; }
    bool linksEnabled() const { return m_enabled; }
    void setLinkColor(const QColor &color) { m_color = color; }
    QColor linkColor() const { return m_color; }
    // Every row's height in pixels (0: the style's own).
    void setRowHeight(int pixels) { m_rowHeight = pixels; }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Whether `pos` (view coordinates) lies on the drawn text of a link cell.
    bool isOverLink(const QStyleOptionViewItem &option, const QModelIndex &index,
                    const QPoint &pos) const;

Q_SIGNALS:
    void linkClicked(const QString &address);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    bool isLinkCell(const QModelIndex &index) const;

    int m_column;
    bool m_enabled = true;
    QColor m_color = Qt::blue;
    int m_rowHeight = 0;
};

} // namespace vb
