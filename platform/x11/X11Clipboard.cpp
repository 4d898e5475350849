#include "platform/x11/X11Clipboard.h"

#include "platform/x11/ClipboardManagerRole.h"
#include "platform/x11/ClipboardOffer.h"
#include "platform/x11/ClipboardTargets.h"
#include "platform/x11/ClipboardWatcher.h"
#include "platform/x11/SelectionOwner.h"
#include "platform/x11/SelectionTransfer.h"

#include <QSocketNotifier>

#include <xcb/xfixes.h>

#include <algorithm>

namespace vb {

namespace {

int responseType(const xcb_generic_event_t *event) {
    return event->response_type & 0x7f;
}

} // namespace

X11Clipboard::X11Clipboard(const char *display, QObject *parent)
    : X11Clipboard(Limits(), display, parent) {}

X11Clipboard::X11Clipboard(const Limits &limits, const char *display, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
    , m_display(display ? QByteArray(display) : QByteArray())
    , m_connection(display) {
    initialise();
}

X11Clipboard::~X11Clipboard() {
    // The watcher's thread may be waking this object: it goes first.
    m_watcher.reset();
    if (m_valid)
        xcb_destroy_window(m_connection.get(), m_window);
    m_connection.flush();
}

void X11Clipboard::initialise() {
    if (!m_connection.isValid())
        return;
    xcb_connection_t *c = m_connection.get();

    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    XcbReply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    if (!version)
        return;
    m_xfixesEventBase = xfixes->first_event;

    m_window = xcb_generate_id(c);
    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_connection.root(), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);
    static const char title[] = "Vellumbox clipboard";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof(title) - 1, title);

    m_clipboard = m_connection.atom("CLIPBOARD");
    m_timeProperty = m_connection.atom("_VB_CLIPBOARD_TIME");
    m_transfer = std::make_unique<SelectionTransfer>(
        m_connection, m_window, m_clipboard, m_limits.maxTransferBytes,
        QByteArrayLiteral("_VB_CLIPBOARD_"), [this](Event event) { queueEvent(std::move(event)); });
    if (m_clipboard == XCB_NONE || !m_transfer->isValid())
        return;
    m_selectionOwner = std::make_unique<SelectionOwner>(
        m_connection, m_window, m_limits.incrChunkBytes, m_limits.incrStallTimeout);
    m_managerRole = std::make_unique<ClipboardManagerRole>(
        m_connection, m_window, *m_transfer, *m_selectionOwner, m_limits.maxTransferBytes,
        [this](Clock::time_point deadline) { return serverTime(deadline); });

    xcb_xfixes_select_selection_input(c, m_window, m_clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboard), nullptr));
    m_currentOwner = owner ? owner->owner : XCB_NONE;

    m_notifier = new QSocketNotifier(m_connection.fileDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Clipboard::processEvents);

    m_connection.flush();
    m_valid = !xcb_connection_has_error(c);
    if (m_valid) {
        // Changes are heard and read on the watcher's thread; without it
        // (no second connection) they are heard here, and read when asked.
        m_watcher = std::make_unique<ClipboardWatcher>(
            m_display, m_window, m_sequence, m_limits.maxTransferBytes, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { deliverWaitingChanges(); }, Qt::QueuedConnection);
            });
        if (!m_watcher->start())
            m_watcher.reset();
    }
    scheduleDispatch();
}

void X11Clipboard::setMessageHandler(MessageHandler handler) {
    m_handler = std::move(handler);
}

bool X11Clipboard::addFormatListener() {
    m_listening = m_valid;
    if (m_watcher && m_listening)
        m_watcher->setReader(m_changeReader);
    return m_listening;
}

void X11Clipboard::removeFormatListener() {
    m_listening = false;
    if (m_watcher)
        m_watcher->setReader({});
}

bool X11Clipboard::setChangeReader(ChangeReader reader) {
    m_changeReader = std::move(reader);
    if (!m_watcher)
        return false;
    if (m_listening)
        m_watcher->setReader(m_changeReader);
    return true;
}

int X11Clipboard::deliverWaitingChanges() {
    if (!m_watcher)
        return 0;
    // One at a time: a handler may call this again, and the changes it
    // takes in there are not delivered twice.
    int delivered = 0;
    while (std::optional<ClipboardWatcher::Taken> taken = m_watcher->take()) {
        ++delivered;
        deliverChange(taken->sequence, std::move(taken->change));
    }
    return delivered;
}

// --- The event pump -------------------------------------------------------

void X11Clipboard::processEvents() {
    m_dispatchScheduled = false;
    if (!m_valid)
        return;
    // Handling an event can make round trips, which read further events
    // into xcb's queue where the socket notifier does not see them.
    for (;;) {
        pullEvents();
        if (m_pending.empty())
            break;
        dispatchPending();
    }
    m_connection.flush();
    if (xcb_connection_has_error(m_connection.get())) {
        // The server is gone; there is nothing left to listen to.
        m_valid = false;
        m_notifier->setEnabled(false);
    }
}

void X11Clipboard::pullEvents() {
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection.get()))
        queueEvent(Event(event));
}

void X11Clipboard::queueEvent(Event event) {
    // The sequence number and the owner follow the server at once, even while
    // the notification itself waits in the queue, as a counter of changes
    // must.
    if (isXfixesNotify(event.get())) {
        const auto *notify =
            reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event.get());
        if (notify->selection == m_clipboard) {
            if (!m_watcher && !isSilentTakeover(event.get()))
                ++m_sequence;
            m_currentOwner = notify->owner;
        }
    }
    m_pending.push_back(std::move(event));
}

void X11Clipboard::dispatchPending() {
    // Handlers may read or write the clipboard, which queues further events
    // or dispatches nested; each event is taken off the queue before it is
    // handled, so every one is handled exactly once.
    while (!m_pending.empty()) {
        Event event = std::move(m_pending.front());
        m_pending.pop_front();
        dispatch(event.get());
    }
}

void X11Clipboard::scheduleDispatch() {
    // Events that a synchronous call read from the socket sit in xcb's queue,
    // where the socket notifier cannot see them.
    if (m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    QMetaObject::invokeMethod(this, &X11Clipboard::processEvents, Qt::QueuedConnection);
}

bool X11Clipboard::isXfixesNotify(const xcb_generic_event_t *event) const {
    return m_xfixesEventBase != 0 &&
           responseType(event) == m_xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY;
}

bool X11Clipboard::isSilentTakeover(const xcb_generic_event_t *event) const {
    return m_managerRole &&
           m_managerRole->isTakeover(
               reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event));
}

void X11Clipboard::dispatch(const xcb_generic_event_t *event) {
    if (isXfixesNotify(event)) {
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == m_clipboard && !m_watcher && !isSilentTakeover(event))
            deliverChange(m_sequence, {});
        return;
    }
    switch (responseType(event)) {
    case XCB_SELECTION_REQUEST: {
        const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
        if (m_managerRole->isRoleSelection(request->selection))
            m_managerRole->answerRequest(request, ownsClipboard());
        else
            m_selectionOwner->answerRequest(request);
        break;
    }
    case XCB_SELECTION_CLEAR: {
        const auto *clear = reinterpret_cast<const xcb_selection_clear_event_t *>(event);
        if (m_managerRole->isRoleSelection(clear->selection))
            m_managerRole->clearSelection(clear);
        else
            m_selectionOwner->clearSelection(clear);
        break;
    }
    case XCB_PROPERTY_NOTIFY:
        m_selectionOwner->propertyChanged(
            reinterpret_cast<const xcb_property_notify_event_t *>(event));
        break;
    case XCB_SELECTION_NOTIFY: {
        // An answer that arrived after its request timed out.
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        if (notify->requestor == m_window && notify->property != XCB_NONE)
            xcb_delete_property(m_connection.get(), m_window, notify->property);
        break;
    }
    default:
        break; // errors of requests whose outcome does not matter, and the rest
    }
}

void X11Clipboard::deliverChange(quint32 sequence, std::shared_ptr<const ClipboardChange> change) {
    if (!m_listening || !m_handler)
        return;
    // The handler may replace itself, and deliver further changes inside
    // this one.
    const MessageHandler handler = m_handler;
    const ClipboardMessage message{ClipboardMessage::ClipboardUpdate, 0, 0, sequence, change};
    const std::shared_ptr<const ClipboardChange> outer = std::exchange(m_delivering, change);
    struct Restore {
        std::shared_ptr<const ClipboardChange> &current;
        std::shared_ptr<const ClipboardChange> outer;
        ~Restore() { current = std::move(outer); }
    } restore{m_delivering, outer};
    handler(message);
}

// --- Reading --------------------------------------------------------------

bool X11Clipboard::ownsClipboard() const {
    return m_selectionOwner && m_selectionOwner->offer(m_clipboard) && m_currentOwner == m_window;
}

ClipboardFormats X11Clipboard::offeredFormats(std::chrono::milliseconds deadline) {
    if (!m_valid)
        return {};
    pullEvents();
    scheduleDispatch();
    if (ownsClipboard())
        return ClipboardTargets::formatsOf(m_selectionOwner->offer(m_clipboard)->targets());
    bool timedOut = false;
    const auto targets = m_transfer->readTargets(Clock::now() + deadline, timedOut);
    return targets ? ClipboardTargets::formatsOf(*targets) : ClipboardFormats();
}

ClipboardSnapshot X11Clipboard::snapshot(const ClipboardFormats &wanted,
                                         std::chrono::milliseconds deadline) {
    ClipboardSnapshot snapshot;
    if (!m_valid) {
        snapshot.complete = false;
        return snapshot;
    }
    const Clock::time_point until = Clock::now() + deadline;
    pullEvents();
    scheduleDispatch();
    snapshot.sequence = m_sequence;
    if (ownsClipboard()) {
        ClipboardOffer &offer = *m_selectionOwner->offer(m_clipboard);
        if (offer.isSaved()) {
            // Another program's copy, kept: decoded as if it were asked for.
            SnapshotReader::read(
                offer.targets(), wanted,
                [&offer](const QByteArray &target) {
                    SnapshotReader::Reply reply;
                    if (const auto answer = offer.answer(target)) {
                        reply.status = SnapshotReader::Status::Ok;
                        reply.type = answer->type;
                        reply.data = answer->data;
                    }
                    return reply;
                },
                snapshot);
        } else {
            SnapshotReader::readOwn(offer.content(), wanted, snapshot);
        }
        return snapshot;
    }

    bool timedOut = false;
    const auto targets = m_transfer->readTargets(until, timedOut);
    if (!targets) {
        // No owner, or one that refuses even TARGETS: an empty clipboard.
        snapshot.complete = !timedOut;
        return snapshot;
    }
    const auto fetch = [&](const QByteArray &target) { return m_transfer->fetch(target, until); };
    SnapshotReader::read(*targets, wanted, fetch, snapshot);
    return snapshot;
}

std::optional<xcb_timestamp_t> X11Clipboard::serverTime(Clock::time_point deadline) {
    // A zero-length append changes nothing but is answered with a property
    // notification that carries the server's time.
    xcb_change_property(m_connection.get(), XCB_PROP_MODE_APPEND, m_window, m_timeProperty,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    const Event event = m_transfer->waitForEvent(
        [&](const xcb_generic_event_t *e) {
            if (responseType(e) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(e);
            return notify->window == m_window && notify->atom == m_timeProperty;
        },
        deadline);
    if (!event)
        return std::nullopt;
    return reinterpret_cast<const xcb_property_notify_event_t *>(event.get())->time;
}

// --- Writing --------------------------------------------------------------

std::optional<xcb_timestamp_t> X11Clipboard::takeSelection(xcb_atom_t selection) {
    xcb_connection_t *c = m_connection.get();
    const auto time = serverTime(Clock::now() + RecommendedDeadline);
    scheduleDispatch();
    if (!time)
        return std::nullopt;
    xcb_set_selection_owner(c, m_window, selection, *time);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner != m_window)
        return std::nullopt;
    return time;
}

bool X11Clipboard::write(const ClipboardContent &content) {
    if (!m_valid)
        return false;
    const auto time = takeSelection(m_clipboard);
    if (!time)
        return false;
    m_selectionOwner->setOffer(m_clipboard, std::make_unique<ClipboardOffer>(content), *time);

    // The server sent the owner-change notification before the reply above,
    // so it is in xcb's queue now. The change is delivered inside this call,
    // ahead of changes still waiting, so that a caller's skip flag meets this
    // change (the watcher leaves the program's own changes to this call).
    pullEvents();
    const auto own = std::find_if(m_pending.begin(), m_pending.end(), [&](const Event &event) {
        if (!isXfixesNotify(event.get()))
            return false;
        const auto *notify =
            reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event.get());
        return notify->selection == m_clipboard && notify->owner == m_window &&
               notify->selection_timestamp == *time;
    });
    const bool heard = own != m_pending.end();
    if (heard)
        m_pending.erase(own);
    m_currentOwner = m_window;
    if (m_watcher)
        deliverChange(++m_sequence, {});
    else if (heard)
        deliverChange(m_sequence, {});
    return true;
}

bool X11Clipboard::setPrimaryText(const QString &text) {
    if (!m_valid)
        return false;
    const auto time = takeSelection(XCB_ATOM_PRIMARY);
    if (!time)
        return false;
    ClipboardContent content;
    content.text = text;
    m_selectionOwner->setOffer(XCB_ATOM_PRIMARY,
                               std::make_unique<ClipboardOffer>(std::move(content)), *time);
    return true;
}

// --- Clipboard manager -----------------------------------------------------

ManagerClaim X11Clipboard::claimManagerRole() {
    if (!m_valid)
        return ManagerClaim::Failed;
    const ManagerClaim claim = m_managerRole->claim();
    // Waiting for the server's time may have read events into xcb's queue.
    scheduleDispatch();
    return claim;
}

void X11Clipboard::releaseManagerRole() {
    if (m_managerRole)
        m_managerRole->release();
}

bool X11Clipboard::holdsManagerRole() const {
    return m_managerRole && m_managerRole->isHeld();
}

} // namespace vb
