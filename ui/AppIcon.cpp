#include "ui/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace vb {

QIcon appIcon() {
    // The installed icon's own drawing, built into the program so windows
    // and the tray show it wherever the program runs from. Rendered at every
    // size a desktop asks for, up to what a 2x screen wants for a large icon.
    // Not cached in a static: pixmaps must not outlive the application object.
    QSvgRenderer renderer(QStringLiteral(":/icons/io.github.vellumbox.Vellumbox.svg"));
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vb
