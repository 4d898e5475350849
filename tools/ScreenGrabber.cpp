/*
 * Captures run in a fixed order: the hooks may hide the program's windows, the grabber waits
 * delayMs, grabs through ScreenSource and, for an area, lets the selectArea hook pick corners on
 * the frozen image before cropping. The result replaces m_picture only on success and goes to the
 * Clipboard when autoCopy is set. A scope guard brings the windows back on every return path.
 */
#include "tools/ScreenGrabber.h"

#include "platform/Clipboard.h"
#include "platform/ScreenSource.h"

#include <QScopeGuard>

namespace vb {

ScreenGrabber::ScreenGrabber(ScreenSource &screen, Clipboard &clipboard, Hooks hooks)
    : m_screen(screen)
    , m_clipboard(clipboard)
    , m_hooks(std::move(hooks)) {}

QRect ScreenGrabber::selectionBetween(QPoint start, QPoint end) {
    // Normalises the drag direction: dragging from (50,40) to (10,20) gives top-left (10,20) and
    // size 40x20.
    return QRect(QPoint(qMin(start.x(), end.x()), qMin(start.y(), end.y())),
                 QSize(qAbs(end.x() - start.x()), qAbs(end.y() - start.y())));
}

void ScreenGrabber::pause(int ms) {
    if (ms > 0 && m_hooks.wait)
        m_hooks.wait(ms);
}

QImage ScreenGrabber::captureScreen() {
    if (minimize && m_hooks.minimize)
        m_hooks.minimize();
    // The program's windows come back whatever happens below.
    const auto restore = qScopeGuard([this] {
        if (minimize && m_hooks.restore)
            m_hooks.restore();
    });
    pause(delayMs);
    const QImage grabbed = m_screen.grab(m_screen.virtualScreen());
    if (grabbed.isNull())
        return {};
    m_picture = grabbed;
    if (autoCopy)
        copyToClipboard();
    return m_picture;
}

QImage ScreenGrabber::captureArea() {
    if (minimize && m_hooks.minimize)
        m_hooks.minimize();
    const auto restore = qScopeGuard([this] {
        if (minimize && m_hooks.restore)
            m_hooks.restore();
    });
    pause(delayMs);
    const QRect virtualScreen = m_screen.virtualScreen();
    const QImage frozen = m_screen.grab(virtualScreen);
    // Without a selectArea hook there is no way to choose a rectangle, so the capture ends as
    // abandoned.
    if (frozen.isNull() || !m_hooks.selectArea)
        return {};
    const auto corners = m_hooks.selectArea(frozen, virtualScreen);
    if (!corners)
        return {};
    // Clipping to the frozen image keeps the crop inside the grabbed pixels even when the hook
    // reports corners beyond them.
    const QRect area = selectionBetween(corners->first, corners->second) & frozen.rect();
    // A click without a drag selects nothing; the clipboard keeps what it held.
    if (area.width() < 1 || area.height() < 1)
        return {};
    pause(delayMs);
    m_picture = frozen.copy(area);
    m_selection = area;
    if (autoCopy)
        copyToClipboard();
    return m_picture;
}

bool ScreenGrabber::copyToClipboard() {
    if (m_picture.isNull())
        return false;
    ClipboardContent content;
    content.bitmap = m_picture;
    return m_clipboard.write(content);
}

} // namespace vb
