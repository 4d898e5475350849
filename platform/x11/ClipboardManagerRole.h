#pragma once

#include "platform/Clipboard.h"
#include "platform/x11/ClipboardOffer.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/xfixes.h>

#include <chrono>
#include <functional>
#include <optional>

namespace vb {

class SelectionOwner;
class SelectionTransfer;

// The desktop's clipboard manager role on X11: the CLIPBOARD_MANAGER
// selection, owned by the program's window.
//
// A program that owns CLIPBOARD and exits asks the manager to take over its
// data (SAVE_TARGETS). The data targets are read from it within
// HandoverDeadline, and the program then takes CLIPBOARD and offers them
// (through the SelectionOwner) as they were, so the copy outlives its
// owner. A copy marked secret, or one whose mark cannot be read, is not
// taken over. The takeover is no change of the clipboard's content: its
// owner-change notification is recognised by isTakeover() and not passed on.
//
// A claim never pushes a running manager aside and is announced with a
// MANAGER message on the root window. A release gives the selection up as
// of the claim's time, so it never clears the ownership of a manager that
// took the role since.
//
// Works on the events of the caller's connection, on the thread that reads
// them; reads go through the caller's SelectionTransfer, whose requestor is
// the same window.
class ClipboardManagerRole {
public:
    using Clock = std::chrono::steady_clock;
    // The server's time now, waited for until the deadline; nothing when it
    // did not come.
    using ServerTime = std::function<std::optional<xcb_timestamp_t>(Clock::time_point deadline)>;

    // How long a program that exits is given to hand its data over.
    static constexpr std::chrono::milliseconds HandoverDeadline{2000};
    // How long the server's time is waited for (it comes within milliseconds).
    static constexpr std::chrono::milliseconds ServerTimeWait{1000};

    // `window` owns the role and is the requestor of `transfer`; `owner`
    // offers what is taken over; a takeover keeps at most `maxBytes` of
    // data. All of them must outlive the role.
    ClipboardManagerRole(XcbConnection &connection, xcb_window_t window,
                         SelectionTransfer &transfer, SelectionOwner &owner, qsizetype maxBytes,
                         ServerTime serverTime);
    ClipboardManagerRole(const ClipboardManagerRole &) = delete;
    ClipboardManagerRole &operator=(const ClipboardManagerRole &) = delete;

    // Takes the CLIPBOARD_MANAGER selection unless another program owns it.
    ManagerClaim claim();
    // Gives the selection up; nothing when the role is not held.
    void release();
    // Held since the last claim and neither released nor taken by another
    // manager since.
    bool isHeld() const { return m_held; }

    // Whether events about `selection` belong to the role.
    bool isRoleSelection(xcb_atom_t selection) const {
        return selection != XCB_NONE && selection == m_selection;
    }
    // A SelectionRequest for CLIPBOARD_MANAGER: TARGETS, TIMESTAMP and
    // SAVE_TARGETS are answered while the role is held, anything else is
    // refused. `clipboardOwned`: the program owns CLIPBOARD now (its own
    // write or a copy taken over before); that offer then stays as it is and
    // SAVE_TARGETS is granted at once.
    void answerRequest(const xcb_selection_request_event_t *request, bool clipboardOwned);
    // A SelectionClear for CLIPBOARD_MANAGER: another manager took the role.
    void clearSelection(const xcb_selection_clear_event_t *clear);
    // Whether `notify` tells of the program's own last takeover of CLIPBOARD.
    bool isTakeover(const xcb_xfixes_selection_notify_event_t *notify) const;

private:
    // Takes over the data of `requestor`, which named the targets to keep
    // in its `property` (none: every target it offers).
    bool takeOver(xcb_window_t requestor, xcb_atom_t property);
    // The kept targets' answers, read from CLIPBOARD's owner by `deadline`;
    // nothing when the copy is not to be kept or nothing could be read.
    std::optional<QList<ClipboardOffer::SavedTarget>>
    readKept(xcb_window_t requestor, xcb_atom_t property, Clock::time_point deadline);

    XcbConnection &m_connection;
    xcb_window_t m_window;
    SelectionTransfer &m_transfer;
    SelectionOwner &m_owner;
    qsizetype m_maxBytes;
    ServerTime m_serverTime;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_timestamp = XCB_NONE;
    xcb_atom_t m_saveTargets = XCB_NONE;
    bool m_held = false;
    xcb_timestamp_t m_heldSince = XCB_CURRENT_TIME;
    // The time of the last takeover of CLIPBOARD.
    xcb_timestamp_t m_takeoverTime = XCB_CURRENT_TIME;
};

} // namespace vb
