/*
 * Paints the pages a PagePrinter has laid out for the print preview, and reports mouse presses to
 * its owner. Setters that change how wide or tall the pages are on screen (zoom, two pages) resize
 * the canvas through updateSize(); the others only repaint. Each page is drawn by the printer into
 * a translated, clipped painter, at a scale from the layout resolution to screen pixels.
 */
#include "ui/PreviewCanvas.h"

#include "ui/PagePrinter.h"

#include <QMouseEvent>
#include <QPainter>

namespace vb {

namespace {
// kEdge is the grey border around the pages, and kGap is the space between two pages.
constexpr int kEdge = 10;
constexpr int kGap = 20;
} // namespace

PreviewCanvas::PreviewCanvas(const PagePrinter &printer, QWidget *parent)
    : QWidget(parent)
    , m_printer(printer) {
    setAutoFillBackground(false);
}

void PreviewCanvas::setPage(int index) {
    m_page = index;
    update();
}

void PreviewCanvas::setZoom(double factor) {
    m_zoom = factor;
    updateSize();
}

void PreviewCanvas::setTwoPages(bool on) {
    m_twoPages = on;
    updateSize();
}

void PreviewCanvas::setGrid(bool on) {
    m_grid = on;
    update();
}

// At zoom 1 on a 96 dpi screen, an 8.5 x 11 inch page is 816 x 1056 pixels.
QSize PreviewCanvas::pageSize() const {
    const QSizeF inches = m_printer.pageSizeInches();
    return QSize(qRound(logicalDpiX() * m_zoom * inches.width()),
                 qRound(logicalDpiY() * m_zoom * inches.height()));
}

void PreviewCanvas::updateSize() {
    const QSize page = pageSize();
    // Two pages take twice a page's width plus the gap, for example 816 x 2 + 20 = 1652, and the
    // border adds kEdge on each side, giving 1672.
    const int width = m_twoPages ? page.width() * 2 + kGap : page.width();
    resize(width + 2 * kEdge, page.height() + 2 * kEdge);
    update();
}

void PreviewCanvas::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QSize page = pageSize();
    const int shown = m_twoPages ? 2 : 1;
    // One scale serves both axes and is taken from the vertical dpi; it maps the printer's layout
    // units to screen pixels.
    const double scale = logicalDpiY() * m_zoom / PagePrinter::layoutDpi();
    for (int i = 0; i < shown; ++i) {
        const int index = m_page + i;
        const QRect area(kEdge + i * (page.width() + kGap), kEdge, page.width(), page.height());
        painter.fillRect(area, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        // Past the last page, as in the right half of a two-page view ending on an odd page, only
        // the blank sheet is drawn.
        if (index >= m_printer.pageCount())
            continue;
        painter.save();
        painter.translate(area.topLeft());
        // The clip keeps the page content and the grid from spilling into the gap or onto the
        // other page.
        painter.setClipRect(QRect(QPoint(0, 0), page));
        m_printer.drawPage(painter, index, scale);
        if (m_grid) {
            painter.setPen(QColor(0xC0, 0xC0, 0xC0));
            const double stepX = logicalDpiX() * m_zoom;
            const double stepY = logicalDpiY() * m_zoom;
            // Grid lines are one zoomed inch apart and start an inch in, so none are drawn on the
            // page edges.
            for (double x = stepX; x < page.width(); x += stepX)
                painter.drawLine(QPointF(x, 0), QPointF(x, page.height()));
            for (double y = stepY; y < page.height(); y += stepY)
                painter.drawLine(QPointF(0, y), QPointF(page.width(), y));
        }
        painter.restore();
    }
}

void PreviewCanvas::mousePressEvent(QMouseEvent *event) {
    // Every button is reported; the flag only tells the left button apart from the others.
    Q_EMIT clicked(event->position().toPoint(), event->button() == Qt::LeftButton);
}

} // namespace vb
