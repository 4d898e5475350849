#include "platform/x11/X11Clipboard.h"

#include "platform/x11/ClipboardOffer.h"
#include "platform/x11/ClipboardTargets.h"
#include "platform/x11/ClipboardWatcher.h"
#include "platform/x11/SelectionTransfer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>

namespace vb {

namespace {

using namespace std::chrono_literals;

int responseType(const xcb_generic_event_t *event) {
    return event->response_type & 0x7f;
}

// Server times wrap around after 49 days; compare them by their difference.
bool notBefore(xcb_timestamp_t time, xcb_timestamp_t reference) {
    return int32_t(time - reference) >= 0;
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
    m_targets = m_connection.atom("TARGETS");
    m_timestamp = m_connection.atom("TIMESTAMP");
    m_multiple = m_connection.atom("MULTIPLE");
    m_incr = m_connection.atom("INCR");
    m_timeProperty = m_connection.atom("_VB_CLIPBOARD_TIME");
    m_clipboardManager = m_connection.atom("CLIPBOARD_MANAGER");
    m_saveTargets = m_connection.atom("SAVE_TARGETS");
    m_transfer = std::make_unique<SelectionTransfer>(
        m_connection, m_window, m_clipboard, m_limits.maxTransferBytes,
        QByteArrayLiteral("_VB_CLIPBOARD_"), [this](Event event) { queueEvent(std::move(event)); });
    if (m_clipboard == XCB_NONE || !m_transfer->isValid())
        return;

    xcb_xfixes_select_selection_input(c, m_window, m_clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboard), nullptr));
    m_currentOwner = owner ? owner->owner : XCB_NONE;

    // Property requests carry at most the server's request size; answers
    // above a piece's size go out with INCR.
    const qsizetype maxRequestBytes = qsizetype(xcb_get_maximum_request_length(c)) * 4;
    m_chunkBytes = std::clamp<qsizetype>(std::min(m_limits.incrChunkBytes, maxRequestBytes - 1024),
                                         1024, qsizetype(1) << 24);

    m_notifier = new QSocketNotifier(m_connection.fileDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Clipboard::processEvents);
    m_incrTimer = new QTimer(this);
    m_incrTimer->setInterval(500ms);
    connect(m_incrTimer, &QTimer::timeout, this, &X11Clipboard::expireIncrSends);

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
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    return m_takeoverTime != XCB_CURRENT_TIME && notify->owner == m_window &&
           notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
           notify->selection_timestamp == m_takeoverTime;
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
        if (request->selection == m_clipboardManager)
            answerManagerRequest(request);
        else
            answerRequest(request);
        break;
    }
    case XCB_SELECTION_CLEAR: {
        const auto *clear = reinterpret_cast<const xcb_selection_clear_event_t *>(event);
        if (clear->selection == m_clipboardManager && clear->owner == m_window &&
            notBefore(clear->time, m_managerSince))
            m_manager = false;
        // A clear that predates the current ownership belongs to an earlier
        // write and is stale.
        if (clear->selection == m_clipboard && clear->owner == m_window &&
            notBefore(clear->time, m_ownedSince))
            m_offer.reset();
        if (clear->selection == XCB_ATOM_PRIMARY && clear->owner == m_window &&
            notBefore(clear->time, m_primaryOwnedSince))
            m_primaryOffer.reset();
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (property->window != m_window && property->state == XCB_PROPERTY_DELETE)
            continueIncrSend(property);
        break;
    }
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
    return m_offer && m_currentOwner == m_window;
}

ClipboardFormats X11Clipboard::offeredFormats(std::chrono::milliseconds deadline) {
    if (!m_valid)
        return {};
    pullEvents();
    scheduleDispatch();
    if (ownsClipboard())
        return ClipboardTargets::formatsOf(m_offer->targets());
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
        if (m_offer->isSaved()) {
            // Another program's copy, kept: decoded as if it were asked for.
            SnapshotReader::read(
                m_offer->targets(), wanted,
                [this](const QByteArray &target) {
                    SnapshotReader::Reply reply;
                    if (const auto answer = m_offer->answer(target)) {
                        reply.status = SnapshotReader::Status::Ok;
                        reply.type = answer->type;
                        reply.data = answer->data;
                    }
                    return reply;
                },
                snapshot);
        } else {
            SnapshotReader::readOwn(m_offer->content(), wanted, snapshot);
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

// --- Writing and answering ------------------------------------------------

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
    m_offer = std::make_unique<ClipboardOffer>(content);
    m_ownedSince = *time;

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
    m_primaryOffer = std::make_unique<ClipboardOffer>(std::move(content));
    m_primaryOwnedSince = *time;
    return true;
}

void X11Clipboard::answerRequest(const xcb_selection_request_event_t *request) {
    // Obsolete requestors name no property; the target's name serves.
    const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
    bool answered = false;
    if (request->selection == m_clipboard && request->owner == m_window && m_offer &&
        (request->time == XCB_CURRENT_TIME || notBefore(request->time, m_ownedSince)))
        answered = answerTarget(*m_offer, m_ownedSince, request->requestor, request->target,
                                property, true);
    else if (request->selection == XCB_ATOM_PRIMARY && request->owner == m_window &&
             m_primaryOffer &&
             (request->time == XCB_CURRENT_TIME || notBefore(request->time, m_primaryOwnedSince)))
        answered = answerTarget(*m_primaryOffer, m_primaryOwnedSince, request->requestor,
                                request->target, property, true);
    sendSelectionNotify(request, answered ? property : XCB_NONE);
}

bool X11Clipboard::answerTarget(ClipboardOffer &offer, xcb_timestamp_t ownedSince,
                                xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property,
                                bool allowMultiple) {
    xcb_connection_t *c = m_connection.get();
    if (target == m_targets) {
        QList<xcb_atom_t> atoms = {m_targets, m_timestamp, m_multiple};
        for (const QByteArray &name : offer.targets()) {
            if (const xcb_atom_t atom = m_connection.atom(name); atom != XCB_NONE)
                atoms.append(atom);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.constData());
        return true;
    }
    if (target == m_timestamp) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &ownedSince);
        return true;
    }
    if (target == m_multiple) {
        if (!allowMultiple)
            return false;
        // The requestor lists (target, property) pairs; each is answered in
        // its property, and refused ones are replaced by None in the list.
        XcbReply<xcb_get_property_reply_t> pairs(xcb_get_property_reply(
            c, xcb_get_property(c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
            nullptr));
        if (!pairs || pairs->format != 32)
            return false;
        QList<xcb_atom_t> list(xcb_get_property_value_length(pairs.get()) / 4);
        if (!list.isEmpty())
            std::memcpy(list.data(), xcb_get_property_value(pairs.get()), size_t(list.size()) * 4);
        for (qsizetype i = 0; i + 1 < list.size(); i += 2) {
            if (list[i + 1] == XCB_NONE ||
                !answerTarget(offer, ownedSince, requestor, list[i], list[i + 1], false))
                list[i + 1] = XCB_NONE;
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, pairs->type, 32,
                            uint32_t(list.size()), list.constData());
        return true;
    }

    const QByteArray name = m_transfer->atomNames({target}).value(0);
    const auto answer = name.isEmpty() ? std::nullopt : offer.answer(name);
    if (!answer)
        return false;
    const xcb_atom_t type = m_connection.atom(answer->type);
    if (answer->data.size() > m_chunkBytes && answer->format == 8) {
        startIncrSend(requestor, property, type, answer->data);
        return true;
    }
    const int itemBytes = answer->format == 32 ? 4 : answer->format == 16 ? 2 : 1;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, uint8_t(itemBytes * 8),
                        uint32_t(answer->data.size() / itemBytes), answer->data.constData());
    return true;
}

void X11Clipboard::sendSelectionNotify(const xcb_selection_request_event_t *request,
                                       xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    // SendEvent always copies 32 bytes.
    char buffer[32] = {};
    static_assert(sizeof(notify) <= sizeof(buffer));
    std::memcpy(buffer, &notify, sizeof(notify));
    xcb_send_event(m_connection.get(), 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
    m_connection.flush();
}

void X11Clipboard::startIncrSend(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
                                 const QByteArray &data) {
    xcb_connection_t *c = m_connection.get();
    // The requestor asks for each piece by deleting the property; those
    // deletions are heard through its window's property events.
    if (requestor != m_window) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
    }
    std::erase_if(m_incrSends, [&](const IncrSend &send) {
        return send.requestor == requestor && send.property == property;
    });
    const uint32_t size = uint32_t(std::min<qsizetype>(data.size(), UINT32_MAX));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, m_incr, 32, 1, &size);
    m_incrSends.push_back(IncrSend{requestor, property, type, data, 0, Clock::now()});
    if (!m_incrTimer->isActive())
        m_incrTimer->start();
}

void X11Clipboard::continueIncrSend(const xcb_property_notify_event_t *event) {
    const auto send = std::find_if(m_incrSends.begin(), m_incrSends.end(), [&](const IncrSend &s) {
        return s.requestor == event->window && s.property == event->atom;
    });
    if (send == m_incrSends.end())
        return;
    const qsizetype length = std::min(m_chunkBytes, send->data.size() - send->offset);
    xcb_change_property(m_connection.get(), XCB_PROP_MODE_REPLACE, send->requestor, send->property,
                        send->type, 8, uint32_t(length), send->data.constData() + send->offset);
    m_connection.flush();
    if (length == 0) {
        // The empty piece that ends the transfer is written.
        finishIncrSend(send);
        return;
    }
    send->offset += length;
    send->lastActivity = Clock::now();
}

void X11Clipboard::finishIncrSend(std::vector<IncrSend>::iterator send) {
    const xcb_window_t requestor = send->requestor;
    m_incrSends.erase(send);
    const bool windowStillUsed =
        std::any_of(m_incrSends.cbegin(), m_incrSends.cend(),
                    [&](const IncrSend &s) { return s.requestor == requestor; });
    if (!windowStillUsed && requestor != m_window) {
        const uint32_t mask = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(m_connection.get(), requestor, XCB_CW_EVENT_MASK, &mask);
    }
    if (m_incrSends.empty())
        m_incrTimer->stop();
}

void X11Clipboard::expireIncrSends() {
    const Clock::time_point now = Clock::now();
    for (auto it = m_incrSends.begin(); it != m_incrSends.end();) {
        if (now - it->lastActivity > m_limits.incrStallTimeout) {
            finishIncrSend(it);
            it = m_incrSends.begin(); // finishing may have changed the vector
        } else {
            ++it;
        }
    }
    m_connection.flush();
}

// --- Clipboard manager -----------------------------------------------------

ManagerClaim X11Clipboard::claimManagerRole() {
    if (!m_valid || m_clipboardManager == XCB_NONE)
        return ManagerClaim::Failed;
    if (m_manager)
        return ManagerClaim::Claimed;
    xcb_connection_t *c = m_connection.get();
    XcbReply<xcb_get_selection_owner_reply_t> current(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboardManager), nullptr));
    if (!current)
        return ManagerClaim::Failed;
    if (current->owner != XCB_NONE)
        return ManagerClaim::HeldByAnother;
    const auto time = serverTime(Clock::now() + RecommendedDeadline);
    scheduleDispatch();
    if (!time)
        return ManagerClaim::Failed;
    xcb_set_selection_owner(c, m_window, m_clipboardManager, *time);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboardManager), nullptr));
    if (!owner)
        return ManagerClaim::Failed;
    if (owner->owner != m_window)
        return owner->owner != XCB_NONE ? ManagerClaim::HeldByAnother : ManagerClaim::Failed;
    m_manager = true;
    m_managerSince = *time;

    // Announce the new manager on the root window, as managers of a
    // selection do.
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = m_connection.root();
    announce.type = m_connection.atom("MANAGER");
    announce.data.data32[0] = *time;
    announce.data.data32[1] = m_clipboardManager;
    announce.data.data32[2] = m_window;
    xcb_send_event(c, 0, m_connection.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&announce));
    m_connection.flush();
    return ManagerClaim::Claimed;
}

void X11Clipboard::releaseManagerRole() {
    if (!m_manager)
        return;
    m_manager = false;
    if (!m_valid)
        return;
    // With the claim's time the server ignores the request when another
    // manager has taken the selection since (its time is later).
    xcb_set_selection_owner(m_connection.get(), XCB_NONE, m_clipboardManager, m_managerSince);
    m_connection.flush();
}

void X11Clipboard::answerManagerRequest(const xcb_selection_request_event_t *request) {
    xcb_connection_t *c = m_connection.get();
    const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
    bool answered = false;
    if (m_manager && request->owner == m_window) {
        if (request->target == m_targets) {
            const xcb_atom_t atoms[] = {m_targets, m_timestamp, m_saveTargets};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_ATOM, 32, 3, atoms);
            answered = true;
        } else if (request->target == m_timestamp) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_INTEGER, 32, 1, &m_managerSince);
            answered = true;
        } else if (request->target == m_saveTargets) {
            answered = takeOver(request->requestor, request->property);
            // A target with a side effect answers with an empty NULL property.
            if (answered)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    m_connection.atom("NULL"), 32, 0, nullptr);
        }
    }
    sendSelectionNotify(request, answered ? property : XCB_NONE);
}

bool X11Clipboard::takeOver(xcb_window_t requestor, xcb_atom_t property) {
    if (ownsClipboard())
        return true; // the program's own content stays as it is
    xcb_connection_t *c = m_connection.get();
    const Clock::time_point deadline = Clock::now() + HandoverDeadline;

    // The requestor may name the targets to keep; none named means all.
    QByteArrayList targets;
    if (property != XCB_NONE) {
        XcbReply<xcb_get_property_reply_t> listed(xcb_get_property_reply(
            c, xcb_get_property(c, 0, requestor, property, XCB_ATOM_ATOM, 0, 1 << 16), nullptr));
        if (listed && listed->format == 32 && xcb_get_property_value_length(listed.get()) >= 4) {
            QList<xcb_atom_t> atoms(xcb_get_property_value_length(listed.get()) / 4);
            std::memcpy(atoms.data(), xcb_get_property_value(listed.get()),
                        size_t(atoms.size()) * 4);
            targets = m_transfer->atomNames(atoms);
        }
    }
    if (targets.isEmpty()) {
        bool timedOut = false;
        const auto advertised = m_transfer->readTargets(deadline, timedOut);
        if (!advertised)
            return false;
        targets = *advertised;
    }

    if (targets.contains(ClipboardTargets::PasswordHint)) {
        const xcb_atom_t hint = m_connection.atom(ClipboardTargets::PasswordHint);
        const SelectionTransfer::Result transfer = m_transfer->convert(hint, deadline);
        QByteArray value = transfer.data;
        while (value.endsWith('\0'))
            value.chop(1);
        // A password is not kept beyond its owner; neither is a copy that
        // does not say whether it is one.
        if (transfer.status != SnapshotReader::Status::Ok || value == "secret")
            return false;
    }

    QList<ClipboardOffer::SavedTarget> saved;
    qsizetype total = 0;
    for (const QByteArray &target : std::as_const(targets)) {
        if (!ClipboardTargets::isKeptOnHandover(target) || target == ClipboardTargets::PasswordHint)
            continue;
        const xcb_atom_t atom = m_connection.atom(target);
        if (atom == XCB_NONE)
            continue;
        SelectionTransfer::Result transfer = m_transfer->convert(atom, deadline);
        if (transfer.status == SnapshotReader::Status::TimedOut)
            break;
        if (transfer.status != SnapshotReader::Status::Ok)
            continue;
        total += transfer.data.size();
        if (total > m_limits.maxTransferBytes)
            break;
        ClipboardOffer::Answer answer;
        answer.type = m_transfer->atomNames({transfer.type}).value(0);
        answer.data = std::move(transfer.data);
        answer.format = transfer.format == 0 ? 8 : transfer.format;
        if (answer.type.isEmpty())
            continue;
        saved.append({target, std::move(answer)});
    }
    if (saved.isEmpty())
        return false;

    const auto time = serverTime(deadline + RecommendedDeadline);
    if (!time)
        return false;
    m_takeoverTime = *time;
    xcb_set_selection_owner(c, m_window, m_clipboard, *time);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboard), nullptr));
    if (!owner || owner->owner != m_window)
        return false;
    m_offer = std::make_unique<ClipboardOffer>(std::move(saved));
    m_ownedSince = *time;
    return true;
}

} // namespace vb
