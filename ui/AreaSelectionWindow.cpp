/*
 * Shows a frozen screen image across all monitors and lets the user drag out a rectangle with a
 * moving red-and-white outline. exec runs a local event loop with the mouse grabbed. A press sets
 * both corners, moves update the end, and a left release accepts and quits the loop; a close quits
 * without accepting. A timer advances m_phase, from which outline colours each pixel. Corners are
 * in the frozen image's device pixels.
 */
#include "ui/AreaSelectionWindow.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>

namespace vb {

namespace {

// The band an outline between two corners covers, one pixel wider on each
// side than the line itself.
QRegion outlineBand(QPoint start, QPoint end) {
    // Normalized so corners given in any order yield the same box. For a box from (10,10) to
    // (20,15), outer is (9,9)-(21,16) and inner is (11,11)-(19,14). A box under three pixels
    // across has no valid inner, so the whole outer rectangle is used.
    const QRect box = QRect(start, end).normalized();
    const QRect outer = box.adjusted(-1, -1, 1, 1);
    const QRect inner = box.adjusted(1, 1, -1, -1);
    return inner.isValid() ? QRegion(outer).subtracted(QRegion(inner)) : QRegion(outer);
}

} // namespace

AreaSelectionWindow::AreaSelectionWindow(const QImage &frozen, const QRect &geometry,
                                         QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint)
    , m_frozen(frozen) {
    setObjectName(QStringLiteral("areaSelectionWindow"));
    setWindowTitle(QStringLiteral("Vellumbox Capture Area"));
    // Every pixel is painted from the still image; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::CrossCursor);
    // A window manager must not fit it onto one monitor: it covers them all.
    setGeometry(geometry);
    // Parented so the timer is deleted with the window.
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &AreaSelectionWindow::tick);
    m_timer->start();
}

AreaSelectionWindow::~AreaSelectionWindow() = default;

std::optional<std::pair<QPoint, QPoint>> AreaSelectionWindow::exec() {
    QEventLoop loop;
    // The handlers quit through m_loop; it is cleared afterwards so a later close touches no stale
    // loop.
    m_loop = &loop;
    show();
    raise();
    activateWindow();
    // Mouse events go here wherever the pointer is on the desktop.
    grabMouse(Qt::CrossCursor);
    loop.exec();
    m_loop = nullptr;
    releaseMouse();
    hide();
    if (!m_accepted)
        return std::nullopt;
    // Corners are returned as pressed and released, not normalized.
    return std::make_pair(m_start, m_end);
}

// Each walk is horizontal or vertical and includes both ends, so every corner is listed twice. The
// phase is captured by reference and carries across sides, keeping the pattern unbroken around
// corners. Each pixel shifts the phase left, wrapping to 1. From phase 1 the pixels get 2, 4, 8,
// 16, 32, 64, 128, 1: three red and five white in every eight.
QList<AreaSelectionWindow::OutlinePixel> AreaSelectionWindow::outline(QPoint start, QPoint end,
                                                                      quint8 phase) {
    QList<OutlinePixel> pixels;
    const auto walk = [&](QPoint from, QPoint to) {
        const int dx = to.x() > from.x() ? 1 : (to.x() < from.x() ? -1 : 0);
        const int dy = to.y() > from.y() ? 1 : (to.y() < from.y() ? -1 : 0);
        QPoint at = from;
        for (;;) {
            phase = quint8(phase << 1);
            if (phase == 0)
                phase = 1;
            pixels.append({at, (phase & 0xE0) != 0});
            if (at == to)
                break;
            at += QPoint(dx, dy);
        }
    };
    walk(start, QPoint(end.x(), start.y()));
    walk(QPoint(end.x(), start.y()), end);
    walk(end, QPoint(start.x(), end.y()));
    walk(QPoint(start.x(), end.y()), start);
    return pixels;
}

quint8 AreaSelectionWindow::nextPhase(quint8 phase) {
    // Shifting right by two each tick moves the pattern two pixels along the outline. For example,
    // 128 goes to 32, 8, 2, then 0, which restarts at kFirstPhase.
    phase = quint8(phase >> 2);
    return phase == 0 ? kFirstPhase : phase;
}

QPoint AreaSelectionWindow::framePoint(const QPointF &position) const {
    // The still image is in device pixels; events come in the window's own.
    const qreal ratio = devicePixelRatioF();
    // With ratio 2, (10.3, 5) maps to (21, 10).
    return QPoint(qRound(position.x() * ratio), qRound(position.y() * ratio));
}

void AreaSelectionWindow::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    QImage frame = m_frozen;
    frame.setDevicePixelRatio(ratio);
    // Only the dirty rectangles are copied, with the source rectangle scaled into image pixels.
    for (const QRect &rect : event->region())
        painter.drawImage(rect, frame,
                          QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio,
                                 rect.height() * ratio));
    // No outline is drawn until the selection has size or a drag is under way.
    if (m_start == m_end && !m_dragging)
        return;
    // Drawing in device pixels puts the points on the same grid as the corners.
    painter.scale(1 / ratio, 1 / ratio);
    QList<QPoint> red;
    QList<QPoint> white;
    for (const OutlinePixel &pixel : outline(m_start, m_end, m_phase))
        (pixel.red ? red : white).append(pixel.at);
    painter.setPen(QPen(Qt::red, 1));
    painter.drawPoints(red.constData(), int(red.size()));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawPoints(white.constData(), int(white.size()));
}

void AreaSelectionWindow::updateOutlineBand() {
    const qreal ratio = devicePixelRatioF();
    const QRegion band = outlineBand(m_start, m_end);
    // At ratio 1, device and window pixels coincide, so the band is enough. At other ratios the
    // whole window is repainted, because the band is in device pixels.
    if (ratio == 1.0) {
        update(band);
        return;
    }
    update();
}

void AreaSelectionWindow::mousePressEvent(QMouseEvent *event) {
    // The old outline is invalidated before the corners reset. Any button restarts the selection;
    // only the left button starts a drag.
    updateOutlineBand();
    m_start = m_end = framePoint(event->position());
    m_dragging = event->button() == Qt::LeftButton;
}

void AreaSelectionWindow::mouseMoveEvent(QMouseEvent *event) {
    // Under the grab, moves without the left button held are ignored.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    updateOutlineBand();
    m_end = framePoint(event->position());
    updateOutlineBand();
}

void AreaSelectionWindow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_end = framePoint(event->position());
    m_dragging = false;
    m_accepted = true;
    // Stopping the timer ends the repaints once the selection is taken.
    m_timer->stop();
    if (m_loop)
        m_loop->quit();
}

void AreaSelectionWindow::closeEvent(QCloseEvent *event) {
    // Closed by the desktop (the session ending): the selection is abandoned.
    if (m_loop)
        m_loop->quit();
    QWidget::closeEvent(event);
}

void AreaSelectionWindow::tick() {
    m_phase = nextPhase(m_phase);
    // Repaints the outline so the new phase shows.
    updateOutlineBand();
}

} // namespace vb
