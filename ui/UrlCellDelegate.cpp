#include "ui/UrlCellDelegate.h"

#include "ui/ReadableColor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

namespace vb {

UrlCellDelegate::UrlCellDelegate(int column, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_column(column) {}

bool UrlCellDelegate::isLinkCell(const QModelIndex &index) const {
    return m_enabled && index.isValid() && index.column() == m_column &&
           !index.data(Qt::DisplayRole).toString().trimmed().isEmpty();
}

void UrlCellDelegate::initStyleOption(QStyleOptionViewItem *option,
                                      const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!isLinkCell(index))
        return;
    option->font.setUnderline(true);
    // Selected rows keep the selection's text colour, so the link stays
    // readable on the highlight. On a background the chosen colour does not
    // read on (the stock blue on a dark desktop) the palette's link colour
    // stands in.
    option->palette.setColor(QPalette::Text,
                             readableTextColor(m_color, option->palette.color(QPalette::Base),
                                               option->palette.color(QPalette::Link)));
}

QSize UrlCellDelegate::sizeHint(const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_rowHeight > 0)
        size.setHeight(m_rowHeight);
    return size;
}

bool UrlCellDelegate::isOverLink(const QStyleOptionViewItem &option, const QModelIndex &index,
                                 const QPoint &pos) const {
    if (!isLinkCell(index))
        return false;
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget *widget = cell.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    const QFontMetrics metrics(cell.font);
    const int textWidth = metrics.horizontalAdvance(cell.text);
    // The text as drawn: left-aligned in its rectangle, cut at the cell's end.
    QRect drawn(textRect.topLeft(),
                QSize(qMin(textWidth + 4, textRect.width()), textRect.height()));
    return drawn.contains(pos);
}

bool UrlCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier &&
            isOverLink(option, index, mouse->position().toPoint())) {
            Q_EMIT linkClicked(index.data(Qt::DisplayRole).toString().trimmed());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace vb
