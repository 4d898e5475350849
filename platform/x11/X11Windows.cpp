/*
 * Implements the window system for X11 over an XCB connection. Small property readers (property,
 * cardinals) decode hints, and the public queries combine them with tree walks (children,
 * parentOf, findClient) to find clients, titles, states and processes. A request that changes a
 * window goes to the window manager as a root client message when the manager announces the EWMH
 * hint and the window is a managed client; otherwise it goes as plain map, configure and focus
 * requests. Restore and activate then poll against a one-second deadline until the change shows.
 * An input-only window made in the constructor exists only to read server timestamps, and an Xlib
 * display is opened lazily, once, for X-Resource process lookups.
 */
#include "platform/x11/X11Windows.h"

#include "platform/x11/XlibErrorTrap.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <cstring>

namespace vb {

namespace {

// ICCCM WM_STATE value of an iconic (minimised) window, compared against the first word that
// wmState returns.
constexpr quint32 kIconicState = 3;
// Sentinel that wmState returns for a window without WM_STATE; callers test against it to tell
// managed windows from others.
constexpr quint32 kNoState = 0xFFFFFFFFu;
// Requests from a pager or taskbar, which window managers' focus-stealing
// rules let through (EWMH source indication 2).
constexpr quint32 kSourcePager = 2;
// How long activation and restoring may take before they count as refused.
constexpr int kSettleTimeoutMs = 1000;
// Sleep between polls in restoreWindow and activateWindow, so a one-second wait makes at most
// about 200 checks.
constexpr unsigned long kPollIntervalMs = 5;

} // namespace

// Deleter for m_xlib, so the lazily opened Xlib display is closed with this object; unique_ptr
// calls it only for a non-null pointer.
void X11Windows::DisplayCloser::operator()(_XDisplay *display) const {
    XCloseDisplay(display);
}

// With an invalid connection m_timeWindow stays XCB_NONE, which the destructor checks. The window
// is input-only, 1x1 at (-1,-1), and selects PropertyChange so that serverTime receives the
// PropertyNotify for its own append.
X11Windows::X11Windows(const char *display)
    : m_connection(display)
    , m_displayName(display) {
    if (!m_connection.isValid())
        return;
    xcb_connection_t *connection = m_connection.get();
    m_timeWindow = xcb_generate_id(connection);
    const quint32 eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, 0, m_timeWindow, m_connection.root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);
    // Sends the creation request to the server without waiting for any reply.
    m_connection.flush();
}

X11Windows::~X11Windows() {
    if (m_connection.isValid() && m_timeWindow != XCB_NONE) {
        xcb_destroy_window(m_connection.get(), m_timeWindow);
        m_connection.flush();
    }
}

// Reads up to maxLongs 32-bit units (default 65536, so 262144 bytes) from offset 0 without
// deleting the property. It returns an empty Property (type XCB_NONE, format 0) when the
// connection is invalid, the window is none, the atom cannot be interned, the request fails or the
// property is absent.
X11Windows::Property X11Windows::property(xcb_window_t window, const QByteArray &name,
                                          xcb_atom_t type, quint32 maxLongs) {
    Property result;
    if (!m_connection.isValid() || window == XCB_NONE)
        return result;
    xcb_connection_t *connection = m_connection.get();
    const xcb_atom_t atom = m_connection.atom(name);
    if (atom == XCB_NONE)
        return result;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, type, 0, maxLongs), nullptr));
    if (!reply || reply->type == XCB_NONE)
        return result;
    result.type = reply->type;
    result.format = reply->format;
    const int length = xcb_get_property_value_length(reply.get());
    // Clamped at zero so a negative length never reaches the QByteArray constructor.
    result.data = QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                             std::max(length, 0));
    return result;
}

// Decodes a format-32 property into 32-bit words; another format, or less than one word, yields an
// empty list. Bytes past a multiple of four are dropped: 10 bytes give 2 values.
QList<quint32> X11Windows::cardinals(xcb_window_t window, const QByteArray &name, xcb_atom_t type) {
    const Property p = property(window, name, type);
    QList<quint32> values;
    if (p.format != 32 || p.data.size() < 4)
        return values;
    values.resize(p.data.size() / 4);
    std::memcpy(values.data(), p.data.constData(), static_cast<size_t>(values.size()) * 4);
    return values;
}

bool X11Windows::windowManagerSupports(const QByteArray &hint) {
    // The check window must point at itself, or the hints are left over
    // from a window manager that has gone.
    const QList<quint32> check =
        cardinals(m_connection.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.isEmpty() || check.first() == XCB_NONE)
        return false;
    const QList<quint32> self =
        cardinals(check.first(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (self.isEmpty() || self.first() != check.first())
        return false;
    // Nothing is cached, so each call costs three property round trips and a replaced window
    // manager is noticed at once.
    return cardinals(m_connection.root(), "_NET_SUPPORTED", XCB_ATOM_ATOM)
        .contains(m_connection.atom(hint));
}

// An empty callback stops watching and reports success. Otherwise any previous watcher is replaced
// by one with its own connection to the same display (nullptr, the default, when this object was
// built with none). A watcher that fails to connect is dropped, so m_activeWatcher is either null
// or valid.
bool X11Windows::watchForeground(std::function<void()> changed) {
    if (!changed) {
        m_activeWatcher.reset();
        return true;
    }
    if (!windowManagerSupports("_NET_ACTIVE_WINDOW"))
        return false;
    m_activeWatcher = std::make_unique<ActiveWindowWatcher>(
        m_displayName.isEmpty() ? nullptr : m_displayName.constData(), std::move(changed));
    if (!m_activeWatcher->isValid()) {
        m_activeWatcher.reset();
        return false;
    }
    return true;
}

bool X11Windows::isManagedClient(xcb_window_t window) {
    // The window manager sets WM_STATE when it takes a window on; its client
    // lists follow at moments of its own choosing.
    if (wmState(window) != kNoState)
        return true;
    // Only when WM_STATE is absent are both EWMH client lists fetched, each in its own round trip.
    return cardinals(m_connection.root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(window) ||
           cardinals(m_connection.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)
               .contains(window);
}

// A null attributes reply, as for an ID that no longer names a window, counts as not existing.
bool X11Windows::exists(xcb_window_t window) {
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes != nullptr;
}

// Empty for an invalid connection, no window, or a failed query such as one on a window that has
// gone.
QList<xcb_window_t> X11Windows::children(xcb_window_t window) {
    QList<xcb_window_t> result;
    if (!m_connection.isValid() || window == XCB_NONE)
        return result;
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!reply)
        return result;
    const xcb_window_t *list = xcb_query_tree_children(reply.get());
    const int count = xcb_query_tree_children_length(reply.get());
    // The server lists children bottom to top; callers want the top first.
    for (int i = count - 1; i >= 0; --i)
        result.append(list[i]);
    return result;
}

// XCB_NONE when the query fails; the root's parent is None as well, which ends the upward climbs
// in foregroundWindow and focusIsIn.
xcb_window_t X11Windows::parentOf(xcb_window_t window) {
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply ? reply->parent : XCB_NONE;
}

quint32 X11Windows::wmState(xcb_window_t window) {
    // WM_STATE's type is the WM_STATE atom itself. A property of another type comes back without
    // data, so it reads as kNoState.
    const QList<quint32> state = cardinals(window, "WM_STATE", m_connection.atom("WM_STATE"));
    return state.isEmpty() ? kNoState : state.first();
}

// Depth-first search, topmost child first, for the first window that carries WM_STATE. The start
// is checked even at depth 0; with depth 4, windows up to four levels below it are checked too.
xcb_window_t X11Windows::findClient(xcb_window_t window, int depth) {
    if (wmState(window) != kNoState)
        return window;
    if (depth <= 0)
        return XCB_NONE;
    const QList<xcb_window_t> list = children(window);
    for (const xcb_window_t child : list) {
        if (const xcb_window_t client = findClient(child, depth - 1))
            return client;
    }
    return XCB_NONE;
}

WindowHandle X11Windows::foregroundWindow() {
    if (!m_connection.isValid())
        return 0;
    // When the manager keeps the hint, an absent or None value means there is no active window and
    // returns 0 without asking for the input focus; only a named window that no longer exists
    // falls through.
    if (windowManagerSupports("_NET_ACTIVE_WINDOW")) {
        const QList<quint32> active =
            cardinals(m_connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        // Some window managers leave the hint on a window that has closed
        // until another one takes the focus; the input focus tells then.
        if (active.isEmpty() || active.first() == XCB_NONE || exists(active.first()))
            return active.isEmpty() ? 0 : active.first();
    }
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // No focus, PointerRoot focus or focus on the root all mean no foreground window.
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == m_connection.root())
        return 0;
    xcb_window_t window = focus->focus;
    // Climbs to the root's direct child, which under a reparenting manager is the frame; the
    // 64-step guard bounds the walk.
    for (int guard = 0; guard < 64; ++guard) {
        const xcb_window_t parent = parentOf(window);
        if (parent == XCB_NONE || parent == m_connection.root())
            break;
        window = parent;
    }
    // Below a frame of a window manager without EWMH: the client inside.
    const xcb_window_t client = findClient(window, 4);
    // If no WM_STATE is found within four levels, the top-level window itself is returned.
    return client != XCB_NONE ? client : window;
}

QString X11Windows::windowTitle(WindowHandle window) {
    const auto handle = static_cast<xcb_window_t>(window);
    const xcb_atom_t utf8 = m_connection.atom("UTF8_STRING");
    // _NET_WM_NAME is requested as UTF8_STRING, and any non-empty value wins.
    const Property netName = property(handle, "_NET_WM_NAME", utf8);
    if (!netName.data.isEmpty())
        return QString::fromUtf8(netName.data);
    Property name = property(handle, "WM_NAME", XCB_GET_PROPERTY_TYPE_ANY);
    // Trailing NULs that some clients store are stripped before decoding.
    while (name.data.endsWith('\0'))
        name.data.chop(1);
    if (name.type == XCB_ATOM_STRING)
        return QString::fromLatin1(name.data);
    // UTF8_STRING, and COMPOUND_TEXT, which for the texts programs put here
    // is ASCII or Latin-1 without escape sequences.
    if (name.type == utf8 || name.data.contains('\x1b'))
        return QString::fromUtf8(name.data);
    // Any other type, including COMPOUND_TEXT without escapes, is read as Latin-1.
    return QString::fromLatin1(name.data);
}

QString X11Windows::windowClass(WindowHandle window) {
    const Property wmClass =
        property(static_cast<xcb_window_t>(window), "WM_CLASS", XCB_ATOM_STRING);
    // "instance\0class\0"
    const QList<QByteArray> parts = wmClass.data.split('\0');
    return parts.size() >= 2 ? QString::fromLatin1(parts[1]) : QString();
}

// Viewable means mapped with all ancestors mapped. Otherwise only an iconic WM_STATE counts, so
// withdrawn windows and windows the server cannot describe report false.
bool X11Windows::isWindowVisible(WindowHandle window) {
    if (!m_connection.isValid() || window == 0)
        return false;
    xcb_connection_t *connection = m_connection.get();
    const auto handle = static_cast<xcb_window_t>(window);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, handle), nullptr));
    if (!attributes)
        return false;
    if (attributes->map_state == XCB_MAP_STATE_VIEWABLE)
        return true;
    return wmState(handle) == kIconicState;
}

bool X11Windows::isMinimized(WindowHandle window) {
    const auto handle = static_cast<xcb_window_t>(window);
    if (handle == XCB_NONE)
        return false;
    // EWMH's hidden state is checked first; ICCCM's iconic state costs a second round trip only
    // when that check fails.
    if (cardinals(handle, "_NET_WM_STATE", XCB_ATOM_ATOM)
            .contains(m_connection.atom("_NET_WM_STATE_HIDDEN")))
        return true;
    return wmState(handle) == kIconicState;
}

qint64 X11Windows::windowProcessId(WindowHandle window) {
    const auto handle = static_cast<xcb_window_t>(window);
    if (handle == XCB_NONE)
        return 0;
    const QList<quint32> pid = cardinals(handle, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    // A zero _NET_WM_PID is treated like an absent one and falls back to X-Resource.
    if (!pid.isEmpty() && pid.first() != 0)
        return pid.first();
    return resourceProcessId(handle);
}

qint64 X11Windows::resourceProcessId(xcb_window_t window) {
    // The Xlib display is opened at most once per object: m_xlibTried stays set after a failure,
    // so later calls return 0 without retrying.
    if (!m_xlibTried) {
        m_xlibTried = true;
        m_xlib.reset(XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData()));
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Client-ID queries need X-Resource 1.2 or later. Version 1.1 fails on minor < 2, 2.0
        // passes, and a server without the extension leaves m_xlib null.
        if (m_xlib && (!XResQueryExtension(m_xlib.get(), &eventBase, &errorBase) ||
                       !XResQueryVersion(m_xlib.get(), &major, &minor) ||
                       (major == 1 && minor < 2) || major < 1))
            m_xlib.reset();
    }
    if (!m_xlib)
        return 0;
    XlibErrorTrap trap(m_xlib.get());
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue *ids = nullptr;
    if (XResQueryClientIds(m_xlib.get(), 1, &spec, &count, &ids) != Success)
        return 0;
    qint64 pid = 0;
    // The first entry with a positive process ID wins; non-positive results are skipped, and the
    // result never goes below 0.
    for (long i = 0; i < count && pid <= 0; ++i)
        pid = XResGetClientPid(&ids[i]);
    XResClientIdsDestroy(count, ids);
    return std::max<qint64>(pid, 0);
}

QString X11Windows::processExecutable(qint64 processId) {
    if (processId <= 0)
        return {};
    // symLinkTarget is empty when the /proc link cannot be read, as for a process that has exited.
    QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(processId)).symLinkTarget();
    const QLatin1String deleted(" (deleted)");
    // The kernel appends " (deleted)" to the link of an executable that has been removed, and it
    // is cut off here so the path stays usable.
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

bool X11Windows::isOwnWindow(WindowHandle window) {
    // A window whose process is unknown yields 0, which never equals a running process's ID.
    return window != 0 && windowProcessId(window) == QCoreApplication::applicationPid();
}

QList<WindowHandle> X11Windows::topLevelWindows() {
    QList<WindowHandle> result;
    if (!m_connection.isValid())
        return result;
    // Both branches return the windows top first. Without the hint, the root's direct children are
    // returned as they are, without filtering.
    if (windowManagerSupports("_NET_CLIENT_LIST_STACKING")) {
        // Bottom to top in the hint.
        const QList<quint32> stacking =
            cardinals(m_connection.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
        for (auto it = stacking.crbegin(); it != stacking.crend(); ++it)
            result.append(*it);
        return result;
    }
    for (const xcb_window_t window : children(m_connection.root()))
        result.append(window);
    return result;
}

// Example: if the children are A (top) and B, and A has child A1, the stack reversed is [B, A];
// takeLast gives A, then pushing A1 gives [B, A1], so the result is A, A1, B. The starting window
// itself is not included.
QList<WindowHandle> X11Windows::descendantWindows(WindowHandle window) {
    QList<WindowHandle> result;
    // Depth first, parents before children, siblings top first.
    QList<xcb_window_t> stack = children(static_cast<xcb_window_t>(window));
    std::reverse(stack.begin(), stack.end());
    while (!stack.isEmpty()) {
        const xcb_window_t current = stack.takeLast();
        result.append(current);
        QList<xcb_window_t> below = children(current);
        for (auto it = below.crbegin(); it != below.crend(); ++it)
            stack.append(*it);
    }
    return result;
}

xcb_timestamp_t X11Windows::serverTime() {
    // A zero-length append changes nothing but reports the server's time.
    xcb_connection_t *connection = m_connection.get();
    const xcb_atom_t atom = m_connection.atom("_VB_TIMESTAMP");
    // Appends to our own window, whose PropertyChange selection makes the server send back a
    // PropertyNotify that carries its time.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, m_timeWindow, atom, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    m_connection.flush();
    // Blocks until the matching notify arrives, and other events read on the way are dropped. A
    // connection error ends the loop with XCB_CURRENT_TIME.
    while (xcb_generic_event_t *raw = xcb_wait_for_event(connection)) {
        XcbReply<xcb_generic_event_t> event(raw);
        // The high bit marks events sent with SendEvent, and masking it lets those match as well.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(raw);
        if (notify->window == m_timeWindow && notify->atom == atom)
            return notify->time;
    }
    return XCB_CURRENT_TIME;
}

void X11Windows::sendRootMessage(xcb_window_t window, const QByteArray &type, quint32 d0,
                                 quint32 d1, quint32 d2) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_connection.atom(type);
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    // The message goes to the root with both substructure masks, so the window manager selecting
    // on the root receives it; `window` names the target inside the message, not the destination.
    xcb_send_event(m_connection.get(), 0, m_connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    m_connection.flush();
}

// True when the focus is `window` or any descendant of it, found by climbing parents from the
// focus. PointerRoot or the root ends the climb with false, and 64 steps bound it.
bool X11Windows::focusIsIn(xcb_window_t window) {
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus)
        return false;
    xcb_window_t current = focus->focus;
    for (int guard = 0; guard < 64 && current != XCB_NONE; ++guard) {
        if (current == window)
            return true;
        if (current == m_connection.root() || current == XCB_INPUT_FOCUS_POINTER_ROOT)
            return false;
        current = parentOf(current);
    }
    return false;
}

// Returns nothing in either case, so a restore the manager refuses ends silently after one second
// of polling isMinimized.
void X11Windows::restoreWindow(WindowHandle window) {
    const auto handle = static_cast<xcb_window_t>(window);
    if (!m_connection.isValid() || handle == XCB_NONE)
        return;
    if (windowManagerSupports("_NET_ACTIVE_WINDOW") && isManagedClient(handle)) {
        // The pager source and a fresh server timestamp let focus-stealing rules treat this as a
        // user request.
        sendRootMessage(handle, "_NET_ACTIVE_WINDOW", kSourcePager, serverTime(), 0);
    } else {
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_map_window(m_connection.get(), handle);
        xcb_configure_window(m_connection.get(), handle, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        m_connection.flush();
    }
    const QDeadlineTimer deadline(kSettleTimeoutMs);
    while (isMinimized(window) && !deadline.hasExpired())
        QThread::msleep(kPollIntervalMs);
}

// Doesn't wait: unlike restore and activate, it returns as soon as the request is flushed.
void X11Windows::raiseWindow(WindowHandle window) {
    const auto handle = static_cast<xcb_window_t>(window);
    if (!m_connection.isValid() || handle == XCB_NONE)
        return;
    if (windowManagerSupports("_NET_RESTACK_WINDOW") && isManagedClient(handle)) {
        // Sibling none, detail Above: to the top of its layer.
        sendRootMessage(handle, "_NET_RESTACK_WINDOW", kSourcePager, XCB_NONE,
                        XCB_STACK_MODE_ABOVE);
        return;
    }
    // Unmanaged windows, or a manager without the hint: restack directly.
    const quint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection.get(), handle, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    m_connection.flush();
}

bool X11Windows::activateWindow(WindowHandle window) {
    const auto handle = static_cast<xcb_window_t>(window);
    if (!m_connection.isValid() || handle == XCB_NONE)
        return false;
    // viaManager also decides how success is judged. Through the manager, both the input focus and
    // _NET_ACTIVE_WINDOW must name the window; directly, focus alone suffices, since no manager
    // updates the hint.
    const bool viaManager = windowManagerSupports("_NET_ACTIVE_WINDOW") && isManagedClient(handle);
    if (viaManager) {
        sendRootMessage(handle, "_NET_ACTIVE_WINDOW", kSourcePager, serverTime(), 0);
    } else {
        xcb_connection_t *connection = m_connection.get();
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_map_window(connection, handle);
        xcb_configure_window(connection, handle, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // RevertTo Parent hands the focus to the parent if the window becomes unviewable. The
        // server timestamp keeps the request from being ignored as older than the last focus
        // change.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, handle, serverTime());
        m_connection.flush();
    }
    const QDeadlineTimer deadline(kSettleTimeoutMs);
    for (;;) {
        if (focusIsIn(handle) && (!viaManager || foregroundWindow() == window))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollIntervalMs);
    }
}

std::optional<QPoint> X11Windows::caretPosition() {
    if (!m_connection.isValid())
        return std::nullopt;
    return pointerPosition();
}

// Root coordinates, which span all monitors; a failed query gives (0,0), which cannot be told
// apart from a pointer at the origin.
QPoint X11Windows::pointerPosition() {
    if (!m_connection.isValid())
        return {};
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(
        connection, xcb_query_pointer(connection, m_connection.root()), nullptr));
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint();
}

namespace {

// Falls back to the primary screen when no screen contains the point, for example a point in a gap
// between monitors of different sizes.
QScreen *screenAtPoint(QPoint at) {
    // Screens exist only in a GUI application.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    QScreen *screen = QGuiApplication::screenAt(at);
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

QRect X11Windows::screenGeometry(QPoint at) {
    if (QScreen *screen = screenAtPoint(at))
        return screen->geometry();
    if (!m_connection.isValid())
        return {};
    // Without QScreen this is the whole root window, the span of every monitor, whatever `at` is.
    return QRect(0, 0, m_connection.screen()->width_in_pixels,
                 m_connection.screen()->height_in_pixels);
}

QRect X11Windows::workArea(QPoint at) {
    if (QScreen *screen = screenAtPoint(at))
        return screen->availableGeometry();
    if (!m_connection.isValid())
        return {};
    const QRect root = screenGeometry(at);
    // _NET_WORKAREA holds four cardinals (x, y, width, height) per desktop. With current desktop
    // 2, values 8 to 11 are used, and a list shorter than 12 falls back to the root; an absent
    // current desktop means desktop 0.
    const QList<quint32> area = cardinals(m_connection.root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    const QList<quint32> desktop =
        cardinals(m_connection.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    const qsizetype index = desktop.isEmpty() ? 0 : desktop.first();
    if (index < 0 || area.size() < (index + 1) * 4)
        return root;
    const QRect work(static_cast<int>(area[index * 4]), static_cast<int>(area[index * 4 + 1]),
                     static_cast<int>(area[index * 4 + 2]), static_cast<int>(area[index * 4 + 3]));
    // Clipping to the root bounds a work area that is reported larger than the screen.
    return work.intersected(root);
}

} // namespace vb
