#include "ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vb {

namespace {

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);

    // Board.
    painter.setPen(QPen(QColor(0x5a, 0x3a, 0x1c), 1.5));
    painter.setBrush(QColor(0xb0, 0x78, 0x3c));
    painter.drawRoundedRect(QRectF(5, 4, 22, 26), 2.5, 2.5);
    // Paper with lines of text.
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.setBrush(QColor(0xfb, 0xf8, 0xef));
    painter.drawRect(QRectF(8, 8, 16, 19));
    painter.setPen(QPen(QColor(0x3c, 0x5a, 0x96), 1.5));
    for (int line = 0; line < 4; ++line)
        painter.drawLine(QPointF(10.5, 12.5 + line * 3.8),
                         QPointF(line == 3 ? 17.0 : 21.5, 12.5 + line * 3.8));
    // Clip.
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
    painter.setBrush(QColor(0xc8, 0xc8, 0xcc));
    painter.drawRoundedRect(QRectF(11, 2, 10, 5), 1.5, 1.5);
    return pixmap;
}

} // namespace

QIcon appIcon() {
    // Not cached in a static: pixmaps must not outlive the application object.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace vb
