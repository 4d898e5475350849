#pragma once

#include "platform/x11/XcbConnection.h"

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace vb {

class ClipboardOffer;

// The program as the owner of selections (CLIPBOARD, PRIMARY): what it
// offers on each, and the answers to other programs' requests for it.
//
// An offer holds from the time its selection was taken: a request made
// before that time is refused, and a SelectionClear that predates it
// belongs to an earlier offer and leaves it alone. Requests are answered for
// TARGETS, TIMESTAMP, MULTIPLE and the offer's data targets, and every one
// gets its SelectionNotify, a refusal included. An answer larger than one
// piece goes out in INCR pieces: each is written when the requestor deletes
// the property, and a requestor that takes no piece for the stall timeout is
// dropped.
//
// Taking a selection is the caller's business; this class only answers for
// the window that owns them. It handles the events of one connection, which
// the caller reads and hands over, on the thread that reads them.
class SelectionOwner {
public:
    using Clock = std::chrono::steady_clock;

    // `window` is the owner of the selections on `connection`, which must
    // outlive this object. Answers are sent in pieces of at most
    // `chunkBytes` (fewer when the server's request size is smaller).
    SelectionOwner(XcbConnection &connection, xcb_window_t window, qsizetype chunkBytes,
                   std::chrono::milliseconds stallTimeout);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner &) = delete;
    SelectionOwner &operator=(const SelectionOwner &) = delete;

    // Offers `offer` on `selection` as of `since` (the server time the
    // selection was taken at), in place of any earlier offer there.
    void setOffer(xcb_atom_t selection, std::unique_ptr<ClipboardOffer> offer,
                  xcb_timestamp_t since);
    // The offer on `selection`; null when there is none, or it ended.
    ClipboardOffer *offer(xcb_atom_t selection) const;

    // A SelectionRequest addressed to the window: answered from the offer
    // on its selection, or refused.
    void answerRequest(const xcb_selection_request_event_t *request);
    // A SelectionClear: the offer it ends is dropped.
    void clearSelection(const xcb_selection_clear_event_t *clear);
    // A PropertyNotify: a requestor that deleted the property of an INCR
    // answer gets the next piece.
    void propertyChanged(const xcb_property_notify_event_t *event);
    // Tells the requestor of `request` that its answer is in `property`
    // (XCB_NONE: refused).
    void notifyRequestor(const xcb_selection_request_event_t *request, xcb_atom_t property);

private:
    // What is offered on one selection, and since when.
    struct Offered {
        xcb_atom_t selection = XCB_NONE;
        std::unique_ptr<ClipboardOffer> offer;
        xcb_timestamp_t since = XCB_CURRENT_TIME;
    };
    // An answer going out in INCR pieces.
    struct IncrSend {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_atom_t type = XCB_NONE;
        QByteArray data;
        qsizetype offset = 0;
        Clock::time_point lastActivity;
    };

    Offered *find(xcb_atom_t selection);
    // Writes the answer for `target` into the requestor's `property`; false
    // when it is refused. MULTIPLE is answered only when `allowMultiple`
    // (not inside another MULTIPLE).
    bool answerTarget(ClipboardOffer &offer, xcb_timestamp_t ownedSince, xcb_window_t requestor,
                      xcb_atom_t target, xcb_atom_t property, bool allowMultiple);
    void startIncrSend(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
                       const QByteArray &data);
    void continueIncrSend(const xcb_property_notify_event_t *event);
    void finishIncrSend(std::vector<IncrSend>::iterator send);
    void expireIncrSends();

    XcbConnection &m_connection;
    xcb_window_t m_window;
    qsizetype m_chunkBytes = 0;
    std::chrono::milliseconds m_stallTimeout;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_timestamp = XCB_NONE;
    xcb_atom_t m_multiple = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    std::vector<Offered> m_offered;
    std::vector<IncrSend> m_incrSends;
    // Runs while INCR answers are going out, to drop stalled ones.
    QTimer m_incrTimer;
};

} // namespace vb
