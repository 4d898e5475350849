#include "platform/x11/SelectionTransfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

namespace vb {

namespace {

// Answers are read into properties of the requestor, a small pool used in
// turn, so that a late answer from an owner that timed out cannot be
// mistaken for the answer to a later request.
constexpr int kPropertyCount = 8;

int responseType(const xcb_generic_event_t *event) {
    return event->response_type & 0x7f;
}

QByteArray propertyBytes(const xcb_get_property_reply_t *reply) {
    const int length = xcb_get_property_value_length(reply);
    if (length <= 0)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), length);
}

// Pieces are gathered into a buffer reserved from the announced size up to
// this much; past it (an owner may announce less than it sends) the buffer
// grows by half its size at a time, never past the size limit.
constexpr qsizetype kReserveCap = qsizetype(16) << 20;

// Room for `needed` bytes in `data`, grown by half at a time and capped at
// `limit` (which `needed` never passes).
void makeRoom(QByteArray &data, qsizetype needed, qsizetype limit) {
    if (needed <= data.capacity())
        return;
    data.reserve(std::min(limit, std::max(needed, data.capacity() + data.capacity() / 2)));
}

// Gives memory a large abandoned transfer left free back to the system. The
// allocator keeps freed pages of its arenas (the reading thread's included)
// for reuse up to a threshold that grows with the blocks it has handed out,
// so one hostile owner would otherwise leave tens of megabytes resident.
void releaseFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

// Transfers that held more than this are followed by releaseFreedMemory().
constexpr qsizetype kReleaseAbove = qsizetype(1) << 20;

} // namespace

SelectionTransfer::SelectionTransfer(XcbConnection &connection, xcb_window_t requestor,
                                     xcb_atom_t selection, qsizetype maxBytes,
                                     const QByteArray &propertyPrefix, EventSink sink,
                                     int interruptFd)
    : m_connection(connection)
    , m_requestor(requestor)
    , m_selection(selection)
    , m_maxBytes(maxBytes)
    , m_propertyPrefix(propertyPrefix)
    , m_sink(std::move(sink))
    , m_interruptFd(interruptFd) {
    if (!m_connection.isValid())
        return;
    m_targets = m_connection.atom("TARGETS");
    m_incr = m_connection.atom("INCR");
    m_nudge = m_connection.atom("_VB_SELECTION_NUDGE");
    for (int i = 0; i < kPropertyCount; ++i)
        m_properties.append(newProperty());
    m_valid = m_selection != XCB_NONE && m_targets != XCB_NONE && m_incr != XCB_NONE &&
              !m_properties.contains(XCB_NONE);
}

SelectionTransfer::Event
SelectionTransfer::waitForEvent(const std::function<bool(const xcb_generic_event_t *)> &match,
                                Clock::time_point deadline, const std::function<void()> &meanwhile,
                                std::chrono::milliseconds interval) {
    xcb_connection_t *c = m_connection.get();
    xcb_flush(c);
    const bool calls = meanwhile && interval.count() > 0;
    Clock::time_point nextCall = Clock::now() + interval;
    for (;;) {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(c)) {
            Event event(raw);
            if (match(event.get()))
                return event;
            if (m_abandon) {
                if (const auto sooner = m_abandon(event.get()))
                    deadline = std::min(deadline, *sooner);
            }
            if (m_sink)
                m_sink(std::move(event));
        }
        if (xcb_connection_has_error(c))
            return {};
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return {};
        if (calls && now >= nextCall) {
            meanwhile();
            xcb_flush(c);
            nextCall = now + interval;
            continue; // the call may have read events into xcb's queue
        }
        const Clock::time_point wakeAt = calls ? std::min(deadline, nextCall) : deadline;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
        pollfd fds[2] = {{m_connection.fileDescriptor(), POLLIN, 0}, {m_interruptFd, POLLIN, 0}};
        const int ready = ::poll(fds, m_interruptFd >= 0 ? 2 : 1,
                                 static_cast<int>(std::clamp<long long>(left, 0, 60000)));
        if (ready < 0 && errno != EINTR)
            return {};
        if (m_interruptFd >= 0 && (fds[1].revents & POLLIN))
            return {};
    }
}

std::optional<QByteArrayList> SelectionTransfer::readTargets(Clock::time_point deadline,
                                                             bool &timedOut, xcb_timestamp_t time) {
    const Result result = convert(m_targets, deadline, time);
    timedOut = result.status == SnapshotReader::Status::TimedOut;
    if (result.status != SnapshotReader::Status::Ok || result.format != 32)
        return std::nullopt;
    QList<xcb_atom_t> atoms(result.data.size() / 4);
    if (!atoms.isEmpty()) // an empty list has no storage to copy into
        std::memcpy(atoms.data(), result.data.constData(), size_t(atoms.size()) * 4);
    atoms.removeAll(XCB_NONE);
    return atomNames(atoms);
}

SelectionTransfer::Result SelectionTransfer::convert(xcb_atom_t target, Clock::time_point deadline,
                                                     xcb_timestamp_t time) {
    Result result;
    if (!m_valid)
        return result;
    xcb_connection_t *c = m_connection.get();
    const xcb_atom_t property = m_properties.at(m_nextProperty);
    m_nextProperty = (m_nextProperty + 1) % kPropertyCount;

    xcb_delete_property(c, m_requestor, property);
    m_lastRequest =
        xcb_convert_selection(c, m_requestor, m_selection, target, property, time).sequence;
    const Event answer = waitForEvent(
        [&](const xcb_generic_event_t *event) {
            if (responseType(event) != XCB_SELECTION_NOTIFY)
                return false;
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
            return notify->requestor == m_requestor && notify->selection == m_selection &&
                   notify->target == target &&
                   (notify->property == property || notify->property == XCB_NONE);
        },
        deadline, [this] { nudgeOwner(); }, NudgeInterval);
    if (!answer) {
        result.status = SnapshotReader::Status::TimedOut;
        retireProperty(property);
        return result;
    }
    if (reinterpret_cast<const xcb_selection_notify_event_t *>(answer.get())->property == XCB_NONE)
        return result; // refused

    const XcbReply<xcb_get_property_reply_t> reply = takeProperty(property);
    if (!reply || reply->type == XCB_NONE)
        return result;
    if (reply->type == m_incr) {
        // The value is a lower bound of the size; refuse early when even that
        // is too much. Reading the INCR property deleted it, which starts the
        // transfer.
        uint32_t lowerBound = 0;
        if (xcb_get_property_value_length(reply.get()) >= 4)
            std::memcpy(&lowerBound, xcb_get_property_value(reply.get()), 4);
        if (qsizetype(lowerBound) > m_maxBytes) {
            retireProperty(property);
            return result;
        }
        return readIncr(property, qsizetype(lowerBound), deadline);
    }
    if (reply->bytes_after > 0) {
        xcb_delete_property(c, m_requestor, property);
        return result; // too large
    }
    result.status = SnapshotReader::Status::Ok;
    result.type = reply->type;
    result.format = reply->format;
    result.data = propertyBytes(reply.get());
    return result;
}

SelectionTransfer::Result SelectionTransfer::readIncr(xcb_atom_t property, qsizetype announced,
                                                      Clock::time_point deadline) {
    Result result;
    // The owner has begun to answer: its pieces are awaited until the
    // deadline, whatever the abandon check would make of the events.
    struct Suspend {
        AbandonCheck &check;
        AbandonCheck kept;
        explicit Suspend(AbandonCheck &c)
            : check(c)
            , kept(std::exchange(c, {})) {}
        ~Suspend() { check = std::move(kept); }
        Suspend(const Suspend &) = delete;
        Suspend &operator=(const Suspend &) = delete;
    } suspend(m_abandon);
    QByteArray data;
    data.reserve(std::min(announced, kReserveCap));
    // An abandoned transfer's buffer goes at once, and with it what the
    // allocator would keep of it.
    const auto abandon = [&](SnapshotReader::Status status) {
        result.status = status;
        retireProperty(property);
        const bool large = data.capacity() > kReleaseAbove;
        data = QByteArray();
        if (large)
            releaseFreedMemory();
        return result;
    };
    for (;;) {
        const Event event = waitForEvent(
            [&](const xcb_generic_event_t *e) {
                if (responseType(e) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(e);
                return notify->window == m_requestor && notify->atom == property &&
                       notify->state == XCB_PROPERTY_NEW_VALUE;
            },
            deadline);
        if (!event)
            return abandon(SnapshotReader::Status::TimedOut);
        XcbReply<xcb_get_property_reply_t> piece = takeProperty(property);
        if (!piece || piece->type == XCB_NONE)
            continue; // already gone: a notification of an earlier value
        const int length = xcb_get_property_value_length(piece.get());
        if (length == 0) {
            result.status = SnapshotReader::Status::Ok;
            result.type = piece->type;
            result.format = piece->format;
            result.data = std::move(data);
            return result;
        }
        if (piece->bytes_after > 0 || data.size() + length > m_maxBytes) {
            // Too large: stop taking pieces. The owner stalls and gives up;
            // its pieces must not land in a later transfer.
            piece = {};
            return abandon(SnapshotReader::Status::Refused);
        }
        makeRoom(data, data.size() + length, m_maxBytes);
        data.append(static_cast<const char *>(xcb_get_property_value(piece.get())), length);
    }
}

XcbReply<xcb_get_property_reply_t> SelectionTransfer::takeProperty(xcb_atom_t property) {
    // One 32-bit unit over the limit shows an answer too large (bytes_after).
    xcb_connection_t *c = m_connection.get();
    const uint32_t longs =
        uint32_t(std::min<qsizetype>(m_maxBytes / 4 + 1, std::numeric_limits<uint32_t>::max()));
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, 1, m_requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
        nullptr));
}

void SelectionTransfer::retireProperty(xcb_atom_t property) {
    // An owner may still write to this property; later transfers use a new
    // one. This costs one atom per abandoned transfer, which is rare.
    const qsizetype index = m_properties.indexOf(property);
    if (index < 0)
        return;
    const xcb_atom_t fresh = newProperty();
    if (fresh != XCB_NONE)
        m_properties[index] = fresh;
}

void SelectionTransfer::nudgeOwner() {
    if (m_nudge == XCB_NONE)
        return;
    xcb_connection_t *c = m_connection.get();
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return;
    xcb_client_message_event_t nudge{};
    nudge.response_type = XCB_CLIENT_MESSAGE;
    nudge.format = 32;
    nudge.window = owner->owner;
    nudge.type = m_nudge;
    // No event mask: it goes to the client that made the window.
    xcb_send_event(c, 0, owner->owner, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&nudge));
}

xcb_atom_t SelectionTransfer::newProperty() {
    return m_connection.atom(m_propertyPrefix + QByteArray::number(m_propertyNames++));
}

SnapshotReader::Reply SelectionTransfer::fetch(const QByteArray &target, Clock::time_point deadline,
                                               xcb_timestamp_t time) {
    SnapshotReader::Reply reply;
    const xcb_atom_t atom = m_connection.atom(target);
    if (atom == XCB_NONE)
        return reply;
    Result result = convert(atom, deadline, time);
    reply.status = result.status;
    if (result.status == SnapshotReader::Status::Ok) {
        reply.type = atomNames({result.type}).value(0);
        reply.data = std::move(result.data);
    }
    return reply;
}

QByteArrayList SelectionTransfer::atomNames(const QList<xcb_atom_t> &atoms) {
    xcb_connection_t *c = m_connection.get();
    // Ask for every unknown name at once, then collect the answers.
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> requests;
    for (const xcb_atom_t atom : atoms) {
        if (atom == XCB_NONE || m_atomNames.contains(atom) ||
            std::any_of(requests.cbegin(), requests.cend(),
                        [atom](const auto &r) { return r.first == atom; }))
            continue;
        requests.emplace_back(atom, xcb_get_atom_name(c, atom));
    }
    for (const auto &[atom, cookie] : requests) {
        XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
        if (reply)
            m_atomNames.insert(atom, QByteArray(xcb_get_atom_name_name(reply.get()),
                                                xcb_get_atom_name_name_length(reply.get())));
    }
    QByteArrayList names;
    for (const xcb_atom_t atom : atoms) {
        const auto it = m_atomNames.constFind(atom);
        if (it != m_atomNames.cend() && !it->isEmpty())
            names.append(*it);
    }
    return names;
}

} // namespace vb
