#pragma once

#include "platform/x11/SnapshotReader.h"
#include "platform/x11/XcbConnection.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QList>

#include <chrono>
#include <functional>
#include <optional>

namespace vb {

// Reads another program's selection over one connection, into properties of
// one window of that connection (the requestor): the TARGETS list, and any
// target, also when it arrives in INCR pieces. Every wait is bounded by a
// deadline, and an answer larger than the size limit is refused.
//
// Events that arrive while it waits and are not the answer it waits for go
// to the sink, in arrival order, for the connection's owner to handle
// afterwards; answers that come after their request timed out land in
// properties that are no longer used (each abandoned property is replaced
// by a fresh one), so they are never taken for a later answer.
//
// One instance per connection; not thread-safe (use it on the thread that
// reads the connection's events).
class SelectionTransfer {
public:
    using Event = XcbReply<xcb_generic_event_t>;
    using EventSink = std::function<void(Event)>;
    using Clock = std::chrono::steady_clock;
    // Told each event that arrives while an answer is awaited (before the
    // event goes to the sink); may bring the wait's deadline forward (to now
    // when the answer can no longer come or no longer matters). A wait that
    // reaches it ends as if its own deadline had passed. Not asked while the
    // pieces of an answer that has begun come in.
    using AbandonCheck =
        std::function<std::optional<Clock::time_point>(const xcb_generic_event_t *)>;

    struct Result {
        SnapshotReader::Status status = SnapshotReader::Status::Refused;
        xcb_atom_t type = XCB_NONE;
        uint8_t format = 0;
        QByteArray data;
    };

    // `requestor` must select PropertyChange events (INCR pieces are
    // announced by them). `propertyPrefix` names the transfer properties.
    // When `interruptFd` (if any) becomes readable, every wait ends at once
    // as if its deadline had passed.
    SelectionTransfer(XcbConnection &connection, xcb_window_t requestor, xcb_atom_t selection,
                      qsizetype maxBytes, const QByteArray &propertyPrefix, EventSink sink,
                      int interruptFd = -1);
    SelectionTransfer(const SelectionTransfer &) = delete;
    SelectionTransfer &operator=(const SelectionTransfer &) = delete;

    // False when the atoms it needs could not be interned.
    bool isValid() const { return m_valid; }
    // The check every wait for an answer applies from now on (empty: none).
    void setAbandonCheck(AbandonCheck check) { m_abandon = std::move(check); }

    // Asks the selection's owner for `target` as of `time`. XCB_CURRENT_TIME
    // asks whoever owns it now; the time a change of owner was announced
    // with asks that owner only: once a later owner has taken the
    // selection, the server refuses the request, so a later copy's content
    // is never taken for an earlier one's.
    Result convert(xcb_atom_t target, Clock::time_point deadline,
                   xcb_timestamp_t time = XCB_CURRENT_TIME);
    // `target` by its name, as the snapshot decoder takes it: the answer
    // with its type's name when the owner gave one, otherwise only why not.
    SnapshotReader::Reply fetch(const QByteArray &target, Clock::time_point deadline,
                                xcb_timestamp_t time = XCB_CURRENT_TIME);
    // The targets the owner advertises; nothing when there is no owner, it
    // refuses, or it does not answer in time (then `timedOut`).
    std::optional<QByteArrayList> readTargets(Clock::time_point deadline, bool &timedOut,
                                              xcb_timestamp_t time = XCB_CURRENT_TIME);
    // The sequence number of the last conversion request sent (0: none
    // yet). Events carry the number of the last request the server had
    // handled when it made them, which tells whether the owner changed
    // before or after a request was routed.
    uint32_t lastRequest() const { return m_lastRequest; }
    // Names of atoms (cached); unknown ones are left out.
    QByteArrayList atomNames(const QList<xcb_atom_t> &atoms);

    // Waits until an event satisfies `match` (that event is returned, not
    // sunk), or the deadline passes, or the one the abandon check set
    // (null). Every other event goes to the sink. `meanwhile`, if given,
    // is called each time `interval` passes during the wait.
    Event waitForEvent(const std::function<bool(const xcb_generic_event_t *)> &match,
                       Clock::time_point deadline, const std::function<void()> &meanwhile = {},
                       std::chrono::milliseconds interval = std::chrono::milliseconds(0));

    // An owner that has not answered a conversion within this is nudged
    // (see nudgeOwner()), and again each time this passes.
    static constexpr std::chrono::milliseconds NudgeInterval{100};

private:
    // The pieces of an INCR answer whose size was announced as at least
    // `announced` bytes.
    Result readIncr(xcb_atom_t property, qsizetype announced, Clock::time_point deadline);
    // The requestor's `property`, read up to the size limit and deleted
    // (which, in an INCR transfer, asks the owner for the next piece).
    XcbReply<xcb_get_property_reply_t> takeProperty(xcb_atom_t property);
    void retireProperty(xcb_atom_t property);
    // Sends the selection's owner an event that means nothing. Some owners
    // answer one queued request each time an event arrives (Qt's while it
    // hands its copy to the clipboard manager on exit): when two requests
    // arrived together, the second waits for the next event, and without
    // one it is never answered.
    void nudgeOwner();
    xcb_atom_t newProperty();

    XcbConnection &m_connection;
    xcb_window_t m_requestor;
    xcb_atom_t m_selection;
    qsizetype m_maxBytes;
    QByteArray m_propertyPrefix;
    EventSink m_sink;
    AbandonCheck m_abandon;
    int m_interruptFd = -1;
    bool m_valid = false;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_nudge = XCB_NONE;
    QList<xcb_atom_t> m_properties;
    int m_nextProperty = 0;
    int m_propertyNames = 0;
    uint32_t m_lastRequest = 0;
    QHash<xcb_atom_t, QByteArray> m_atomNames;
};

} // namespace vb
