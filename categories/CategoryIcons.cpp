/*
 * Draws the four 16-by-16 category icons with QPainter and caches each one as a QIcon the first
 * time it is requested. Root is drawn as a roof over a wall, Ordinary as a tab above a body,
 * Default as two panels meeting in the middle, and Trash as a lid, a handle and a body with two
 * lines.
 */
#include "categories/CategoryIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace vb {

namespace {

constexpr int kSize = 16;

QPixmap draw(CategoryIcon kind) {
    QPixmap pixmap(kSize, kSize);
    // The pixmap is cleared to transparent first, so only the shapes show. The .5 coordinates
    // centre the 1-pixel antialiased outlines on pixel centres.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    switch (kind) {
    case CategoryIcon::Root: {
        QPainterPath roof;
        roof.moveTo(1.5, 8);
        roof.lineTo(8, 1.5);
        roof.lineTo(14.5, 8);
        roof.closeSubpath();
        p.setBrush(QColor(200, 70, 50));
        p.drawPath(roof);
        p.setBrush(QColor(240, 225, 190));
        p.drawRect(QRectF(3.5, 8, 9, 6.5));
        break;
    }
    case CategoryIcon::Ordinary:
        p.setBrush(QColor(235, 190, 80));
        p.drawRect(QRectF(1.5, 3.5, 6, 3));
        p.drawRect(QRectF(1.5, 5.5, 13, 9));
        break;
    case CategoryIcon::Default: {
        p.setBrush(QColor(90, 140, 220));
        QPainterPath left;
        left.moveTo(8, 4);
        left.lineTo(1.5, 2.5);
        left.lineTo(1.5, 13);
        left.lineTo(8, 14.5);
        left.closeSubpath();
        QPainterPath right;
        right.moveTo(8, 4);
        right.lineTo(14.5, 2.5);
        right.lineTo(14.5, 13);
        right.lineTo(8, 14.5);
        right.closeSubpath();
        p.drawPath(left);
        p.drawPath(right);
        break;
    }
    case CategoryIcon::Trash:
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(2.5, 3.5, 11, 2));
        p.drawRect(QRectF(6, 1.5, 4, 2));
        p.drawRect(QRectF(3.5, 5.5, 9, 9));
        p.drawLine(QPointF(6.5, 7), QPointF(6.5, 13));
        p.drawLine(QPointF(9.5, 7), QPointF(9.5, 13));
        break;
    }
    return pixmap;
}

} // namespace

QIcon CategoryIcons::icon(CategoryIcon kind) {
    static std::array<QIcon, 4> icons;
    // The enum's value is used as the slot index, so each kind must map to a value from 0 to 3;
    // at() throws std::out_of_range otherwise.
    QIcon &slot = icons.at(static_cast<size_t>(kind));
    // A null slot means the icon has not been drawn yet; it is drawn once, and later calls return
    // the stored icon.
    if (slot.isNull())
        slot = QIcon(draw(kind));
    return slot;
}

} // namespace vb
