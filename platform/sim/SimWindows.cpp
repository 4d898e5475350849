/*
 * Keeps the desktop as a hash of windows by handle, each with its spec, children, remembered focus
 * and text, plus a stacking list of top-level windows only. restoreWindow and activateWindow are
 * logged in m_calls and go through bringForward, which restacks, sets the foreground and moves the
 * focus. raiseWindow only restacks. Test setters change windows without logging. Foreground
 * notices reach the watcher through a zero-delay timer.
 */
#include "platform/sim/SimWindows.h"

#include <QTimer>

#include <limits>

namespace vb {

// The own executable is registered first. The window's nonzero processId then stops createWindow
// from numbering a new process. Being top-level, the hidden window also appears in
// topLevelWindows.
SimWindows::SimWindows() {
    m_screens = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}};
    m_executables.insert(m_ownProcessId, QStringLiteral("/usr/bin/vellumbox"));
    m_applicationWindow = createWindow({.title = QStringLiteral("Vellumbox"),
                                        .className = QStringLiteral("VellumboxApplication"),
                                        .processId = m_ownProcessId,
                                        .visible = false});
}

SimWindows::Window *SimWindows::find(WindowHandle window) {
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : &*it;
}

const SimWindows::Window *SimWindows::find(WindowHandle window) const {
    const auto it = m_windows.constFind(window);
    return it == m_windows.cend() ? nullptr : &*it;
}

QString SimWindows::windowTitle(WindowHandle window) {
    const Window *w = find(window);
    return w ? w->spec.title : QString();
}

QString SimWindows::windowClass(WindowHandle window) {
    const Window *w = find(window);
    return w ? w->spec.className : QString();
}

bool SimWindows::isWindowVisible(WindowHandle window) {
    const Window *w = find(window);
    if (!w)
        return false;
    for (; w; w = find(w->spec.parent)) {
        if (!w->spec.visible)
            return false;
    }
    return true;
}

bool SimWindows::isMinimized(WindowHandle window) {
    const Window *w = find(window);
    return w && w->spec.minimized;
}

qint64 SimWindows::windowProcessId(WindowHandle window) {
    const Window *w = find(window);
    return w ? w->spec.processId : 0;
}

QString SimWindows::processExecutable(qint64 processId) {
    return m_executables.value(processId);
}

bool SimWindows::isOwnWindow(WindowHandle window) {
    const Window *w = find(window);
    return w && w->spec.processId == m_ownProcessId;
}

QList<WindowHandle> SimWindows::descendantWindows(WindowHandle window) {
    QList<WindowHandle> result;
    collectDescendants(window, result);
    return result;
}

// Walks depth first, putting each child before its own descendants. A with children B and C, where
// B has child D, yields B, D, C.
void SimWindows::collectDescendants(WindowHandle window, QList<WindowHandle> &into) const {
    const Window *w = find(window);
    if (!w)
        return;
    for (const WindowHandle child : w->children) {
        into.append(child);
        collectDescendants(child, into);
    }
}

void SimWindows::restoreWindow(WindowHandle window) {
    Window *w = find(window);
    // Logged before anything changes, even for an unknown handle, in which case result is false.
    m_calls.append({SimWindowCall::Restore, window, w != nullptr});
    if (!w)
        return;
    w->spec.minimized = false;
    if (!m_activationRefused)
        bringForward(window);
}

void SimWindows::raiseWindow(WindowHandle window) {
    // Raising a child raises its top-level window. The foreground and the focus stay where they
    // are.
    const WindowHandle topLevel = topLevelOf(window);
    m_calls.append({SimWindowCall::Raise, window, topLevel != 0});
    if (topLevel == 0)
        return;
    m_stacking.removeOne(topLevel);
    m_stacking.prepend(topLevel);
}

bool SimWindows::activateWindow(WindowHandle window) {
    // A refusal is logged as false and leaves the stacking, foreground and focus untouched.
    const bool ok = !m_activationRefused && exists(window);
    m_calls.append({SimWindowCall::Activate, window, ok});
    if (ok)
        bringForward(window);
    return ok;
}

// Keeps a single watcher, replacing any earlier one. With notices off, nothing is stored.
bool SimWindows::watchForeground(std::function<void()> changed) {
    if (!m_foregroundNotices)
        return false;
    m_foregroundWatcher = std::move(changed);
    return true;
}

void SimWindows::setForegroundWindow(WindowHandle topLevel) {
    const bool changed = topLevel != m_foreground;
    m_foreground = topLevel;
    // Only a real change is announced. The notice runs later from the event loop, with
    // m_noticeContext as its context so that it is dropped if the desktop is destroyed first. It
    // reads m_foregroundWatcher again when it runs.
    if (changed && m_foregroundWatcher)
        QTimer::singleShot(0, &m_noticeContext, [this] {
            if (m_foregroundWatcher)
                m_foregroundWatcher();
        });
}

// Callers pass only existing windows, since m_windows[topLevel] would otherwise insert an empty
// entry.
void SimWindows::bringForward(WindowHandle window) {
    const WindowHandle topLevel = topLevelOf(window);
    m_stacking.removeOne(topLevel);
    m_stacking.prepend(topLevel);
    setForegroundWindow(topLevel);
    // A top-level window keeps the focus where it last was inside it.
    Window &top = m_windows[topLevel];
    // Activating a top-level window keeps its last focused child. With focus on child E of T,
    // bringForward(T) leaves E focused, while bringForward(E2) moves the focus to E2.
    if (window != topLevel || top.focus == 0)
        top.focus = window;
}

std::optional<QPoint> SimWindows::caretPosition() {
    const Window *w = find(focusWindow());
    return w ? w->spec.caret : std::nullopt;
}

const SimScreen &SimWindows::screenAt(QPoint at) const {
    // The screen containing the point, else the nearest one.
    const SimScreen *best = &m_screens.first();
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const SimScreen &screen : m_screens) {
        const QRect &g = screen.geometry;
        // Gives the distance from the point to the rectangle along each axis, 0 inside.
        // QRect::right() is the last column, so for 0,0,1920x1080 the point (2000, 500) gives dx
        // 81, dy 0 and distance 6561.
        const qint64 dx = at.x() < g.left() ? g.left() - at.x() : qMax(0, at.x() - g.right());
        const qint64 dy = at.y() < g.top() ? g.top() - at.y() : qMax(0, at.y() - g.bottom());
        const qint64 distance = dx * dx + dy * dy;
        // The strict comparison keeps the earlier screen on a tie, so the primary screen wins. The
        // constructor fills m_screens and setScreens refuses an empty list, so first() always has
        // an element.
        if (distance < bestDistance) {
            best = &screen;
            bestDistance = distance;
        }
    }
    return *best;
}

QRect SimWindows::screenGeometry(QPoint at) {
    return screenAt(at).geometry;
}

QRect SimWindows::workArea(QPoint at) {
    return screenAt(at).workArea;
}

WindowHandle SimWindows::createWindow(const SimWindowSpec &spec) {
    const WindowHandle handle = m_nextHandle++;
    Window window{spec, {}, 0, {}};
    if (window.spec.processId == 0)
        window.spec.processId = m_nextProcessId++;
    if (!spec.executable.isEmpty())
        m_executables.insert(window.spec.processId, spec.executable);
    // An unknown parent makes the window top-level. Its parent becomes 0 and it goes on top of the
    // stacking, but it does not become the foreground window.
    if (Window *parent = find(spec.parent)) {
        parent->children.append(handle);
    } else {
        window.spec.parent = 0;
        m_stacking.prepend(handle);
    }
    m_windows.insert(handle, window);
    return handle;
}

void SimWindows::destroyWindow(WindowHandle window) {
    const Window *w = find(window);
    if (!w)
        return;
    const WindowHandle topLevel = topLevelOf(window);
    QList<WindowHandle> gone{window};
    // The top-level window and the descendants are found before any entry is removed, since both
    // walks follow parent links.
    collectDescendants(window, gone);
    // w still points into m_windows here. It is read before the removal loop invalidates it.
    if (Window *parent = find(w->spec.parent))
        parent->children.removeOne(window);
    m_stacking.removeOne(window);
    for (const WindowHandle handle : gone)
        m_windows.remove(handle);

    if (topLevel == window) {
        if (m_foreground == window)
            setForegroundWindow(0);
    } else if (Window *top = find(topLevel); top && gone.contains(top->focus)) {
        top->focus = topLevel;
    }
}

WindowHandle SimWindows::parentWindow(WindowHandle window) const {
    const Window *w = find(window);
    return w ? w->spec.parent : 0;
}

WindowHandle SimWindows::topLevelOf(WindowHandle window) const {
    const Window *w = find(window);
    if (!w)
        return 0;
    while (w->spec.parent != 0) {
        window = w->spec.parent;
        w = find(window);
    }
    return window;
}

void SimWindows::setTitle(WindowHandle window, const QString &title) {
    if (Window *w = find(window))
        w->spec.title = title;
}

void SimWindows::setVisible(WindowHandle window, bool visible) {
    if (Window *w = find(window))
        w->spec.visible = visible;
}

void SimWindows::setMinimized(WindowHandle window, bool minimized) {
    if (Window *w = find(window))
        w->spec.minimized = minimized;
}

void SimWindows::setCaret(WindowHandle window, std::optional<QPoint> caret) {
    if (Window *w = find(window))
        w->spec.caret = caret;
}

void SimWindows::setProcessExecutable(qint64 processId, const QString &path) {
    m_executables.insert(processId, path);
}

void SimWindows::setForeground(WindowHandle window) {
    if (!exists(window))
        return;
    bringForward(window);
    // Unlike bringForward alone, this gives the focus to the clicked window even when it is the
    // top-level window itself.
    m_windows[m_foreground].focus = window;
}

WindowHandle SimWindows::focusWindow() const {
    const Window *top = find(m_foreground);
    if (!top)
        return 0;
    return top->focus != 0 ? top->focus : m_foreground;
}

QString SimWindows::text(WindowHandle window) const {
    const Window *w = find(window);
    return w ? w->text : QString();
}

void SimWindows::setText(WindowHandle window, const QString &text) {
    if (Window *w = find(window))
        w->text = text;
}

void SimWindows::insertText(WindowHandle window, const QString &text) {
    if (Window *w = find(window))
        w->text += text;
}

void SimWindows::eraseCharacter(WindowHandle window) {
    if (Window *w = find(window); w && !w->text.isEmpty())
        w->text.chop(w->text.size() >= 2 && w->text.back().isLowSurrogate() ? 2 : 1);
}

void SimWindows::setScreens(const QList<SimScreen> &screens) {
    if (!screens.isEmpty())
        m_screens = screens;
}

} // namespace vb
