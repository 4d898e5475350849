/*
 * Holds the CLIPBOARD_MANAGER selection and saves the clipboard of programs that exit. claim()
 * takes the selection at a real server time, checks that it took, and announces it. release() and
 * clearSelection() end the hold, and both rely on m_heldSince from the claim. A SAVE_TARGETS
 * request passes through answerRequest() to takeOver(), which uses readKept() to read the kept
 * targets before one shared deadline. takeOver() then takes CLIPBOARD and hands the answers to the
 * SelectionOwner as a saved offer. m_takeoverTime records that takeover so isTakeover() can tell
 * its owner-change notification apart.
 */
#include "platform/x11/ClipboardManagerRole.h"

#include "platform/x11/ClipboardTargets.h"
#include "platform/x11/SelectionOwner.h"
#include "platform/x11/SelectionTransfer.h"

#include <QLoggingCategory>

#include <cstring>
#include <memory>

namespace vb {

namespace {
Q_LOGGING_CATEGORY(lcManager, "vb.clipboard.manager", QtWarningMsg)
}

ClipboardManagerRole::ClipboardManagerRole(XcbConnection &connection, xcb_window_t window,
                                           SelectionTransfer &transfer, SelectionOwner &owner,
                                           qsizetype maxBytes, ServerTime serverTime)
    : m_connection(connection)
    , m_window(window)
    , m_transfer(transfer)
    , m_owner(owner)
    , m_maxBytes(maxBytes)
    , m_serverTime(std::move(serverTime)) {
    // Atoms are interned once. A failed CLIPBOARD_MANAGER lookup leaves XCB_NONE, so claim()
    // reports Failed.
    m_selection = m_connection.atom("CLIPBOARD_MANAGER");
    m_clipboard = m_connection.atom("CLIPBOARD");
    m_targets = m_connection.atom("TARGETS");
    m_timestamp = m_connection.atom("TIMESTAMP");
    m_saveTargets = m_connection.atom("SAVE_TARGETS");
}

ManagerClaim ClipboardManagerRole::claim() {
    if (m_selection == XCB_NONE)
        return ManagerClaim::Failed;
    // A repeated claim while held changes nothing.
    if (m_held)
        return ManagerClaim::Claimed;
    xcb_connection_t *c = m_connection.get();
    XcbReply<xcb_get_selection_owner_reply_t> current(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
    if (!current)
        return ManagerClaim::Failed;
    // A running manager is never displaced: any current owner means HeldByAnother.
    if (current->owner != XCB_NONE)
        return ManagerClaim::HeldByAnother;
    // A server timestamp is used instead of CurrentTime because it later serves release() and the
    // filtering of stale clears.
    const auto time = m_serverTime(Clock::now() + ServerTimeWait);
    if (!time)
        return ManagerClaim::Failed;
    // SetSelectionOwner has no reply, and the server ignores it when the time is earlier than the
    // last ownership change. Reading the owner back is the only way to learn whether the claim
    // took.
    xcb_set_selection_owner(c, m_window, m_selection, *time);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
    if (!owner)
        return ManagerClaim::Failed;
    if (owner->owner != m_window)
        return owner->owner != XCB_NONE ? ManagerClaim::HeldByAnother : ManagerClaim::Failed;
    m_held = true;
    m_heldSince = *time;

    // Announce the new manager on the root window, as managers of a
    // selection do.
    xcb_client_message_event_t announce{};
    // The message carries the claim time, the selection and the owning window in its first three
    // 32-bit items.
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = m_connection.root();
    announce.type = m_connection.atom("MANAGER");
    announce.data.data32[0] = *time;
    announce.data.data32[1] = m_selection;
    announce.data.data32[2] = m_window;
    // The message is delivered to clients that select StructureNotify on the root window.
    xcb_send_event(c, 0, m_connection.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&announce));
    m_connection.flush();
    return ManagerClaim::Claimed;
}

void ClipboardManagerRole::release() {
    if (!m_held)
        return;
    // The flag is cleared first, so isHeld() is false even when the server ignores the request.
    m_held = false;
    // With the claim's time the server ignores the request when another
    // manager has taken the selection since (its time is later).
    xcb_set_selection_owner(m_connection.get(), XCB_NONE, m_selection, m_heldSince);
    m_connection.flush();
}

void ClipboardManagerRole::clearSelection(const xcb_selection_clear_event_t *clear) {
    // A clear that predates the current claim belongs to an earlier one.
    if (clear->selection == m_selection && clear->owner == m_window &&
        timeNotBefore(clear->time, m_heldSince))
        m_held = false;
}

bool ClipboardManagerRole::isTakeover(const xcb_xfixes_selection_notify_event_t *notify) const {
    // XCB_CURRENT_TIME means no takeover has happened yet. Only the exact timestamp of the last
    // takeover matches, so later ownership changes by this program still count as content changes.
    return m_takeoverTime != XCB_CURRENT_TIME && notify->owner == m_window &&
           notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
           notify->selection_timestamp == m_takeoverTime;
}

void ClipboardManagerRole::answerRequest(const xcb_selection_request_event_t *request,
                                         bool clipboardOwned) {
    xcb_connection_t *c = m_connection.get();
    // A requestor that names no property receives the answer in a property named after the target.
    const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
    bool answered = false;
    // Requests that arrive when the role is not held, or that are addressed to another window,
    // fall through and are refused.
    if (m_held && request->owner == m_window) {
        if (request->target == m_targets) {
            const xcb_atom_t atoms[] = {m_targets, m_timestamp, m_saveTargets};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_ATOM, 32, 3, atoms);
            answered = true;
        } else if (request->target == m_timestamp) {
            // TIMESTAMP answers with the time of the claim.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_INTEGER, 32, 1, &m_heldSince);
            answered = true;
        } else if (request->target == m_saveTargets) {
            // The raw request property is passed on, because None there means keep every target.
            // takeOver() blocks for up to HandoverDeadline while the exiting program waits for the
            // notification.
            answered = clipboardOwned || takeOver(request->requestor, request->property);
            // A target with a side effect answers with an empty NULL property.
            if (answered)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    m_connection.atom("NULL"), 32, 0, nullptr);
        }
    }
    // The requestor is always notified, and None tells it the request was refused, so it never
    // waits in vain.
    m_owner.notifyRequestor(request, answered ? property : XCB_NONE);
}

bool ClipboardManagerRole::takeOver(xcb_window_t requestor, xcb_atom_t property) {
    const Clock::time_point start = Clock::now();
    // One deadline covers reading the targets and every conversion.
    const Clock::time_point deadline = start + HandoverDeadline;
    std::optional<QList<ClipboardOffer::SavedTarget>> saved =
        readKept(requestor, property, deadline);
    if (!saved)
        return false;

    xcb_connection_t *c = m_connection.get();
    // The server time is waited for past the handover deadline, so a read that used its full 2000
    // ms still leaves 1000 ms for it.
    const auto time = m_serverTime(deadline + ServerTimeWait);
    if (!time) {
        qCWarning(lcManager, "the server's time did not come; the exiting owner's copy is lost");
        return false;
    }
    // The time is stored before ownership is set, so the owner-change notification that follows is
    // recognised by isTakeover().
    m_takeoverTime = *time;
    xcb_set_selection_owner(c, m_window, m_clipboard, *time);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboard), nullptr));
    // The ownership is read back for the same reason as in claim().
    if (!owner || owner->owner != m_window) {
        qCWarning(lcManager, "the clipboard could not be taken over from its exiting owner");
        return false;
    }
    qCDebug(
        lcManager, "took over %lld targets of an exiting owner in %lld ms",
        qlonglong(saved->size()),
        qlonglong(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    // The saved answers replace what this program offers on CLIPBOARD, stamped with the takeover
    // time.
    m_owner.setOffer(m_clipboard, std::make_unique<ClipboardOffer>(std::move(*saved)), *time);
    return true;
}

std::optional<QList<ClipboardOffer::SavedTarget>>
ClipboardManagerRole::readKept(xcb_window_t requestor, xcb_atom_t property,
                               Clock::time_point deadline) {
    xcb_connection_t *c = m_connection.get();
    // The requestor may name the targets to keep; none named means all.
    QByteArrayList targets;
    if (property != XCB_NONE) {
        XcbReply<xcb_get_property_reply_t> listed(xcb_get_property_reply(
            c, xcb_get_property(c, 0, requestor, property, XCB_ATOM_ATOM, 0, 1 << 16), nullptr));
        if (listed && listed->format == 32 && xcb_get_property_value_length(listed.get()) >= 4) {
            // The length is in bytes, so 12 bytes of format 32 give 3 atoms.
            QList<xcb_atom_t> atoms(xcb_get_property_value_length(listed.get()) / 4);
            std::memcpy(atoms.data(), xcb_get_property_value(listed.get()),
                        size_t(atoms.size()) * 4);
            targets = m_transfer.atomNames(atoms);
        }
    }
    // When no list was named, or the named list resolved to nothing, the current CLIPBOARD owner's
    // TARGETS are read instead.
    if (targets.isEmpty()) {
        bool timedOut = false;
        const auto advertised = m_transfer.readTargets(deadline, timedOut);
        if (!advertised) {
            qCWarning(lcManager, "the targets of an exiting clipboard owner could not be read (%s)",
                      timedOut ? "no answer in time" : "refused");
            return std::nullopt;
        }
        targets = *advertised;
    }

    if (targets.contains(ClipboardTargets::PasswordHint)) {
        const xcb_atom_t hint = m_connection.atom(ClipboardTargets::PasswordHint);
        const SelectionTransfer::Result transfer = m_transfer.convert(hint, deadline);
        QByteArray value = transfer.data;
        // Trailing NULs are stripped so that a terminated value still compares equal to "secret".
        while (value.endsWith('\0'))
            value.chop(1);
        // A password is not kept beyond its owner; neither is a copy that
        // does not say whether it is one.
        if (transfer.status != SnapshotReader::Status::Ok || value == "secret")
            return std::nullopt;
    }

    QList<ClipboardOffer::SavedTarget> saved;
    qsizetype total = 0;
    for (const QByteArray &target : std::as_const(targets)) {
        // The hint itself is never kept, nor is any pseudo or owner-bound target.
        if (!ClipboardTargets::isKeptOnHandover(target) || target == ClipboardTargets::PasswordHint)
            continue;
        const xcb_atom_t atom = m_connection.atom(target);
        if (atom == XCB_NONE)
            continue;
        SelectionTransfer::Result transfer = m_transfer.convert(atom, deadline);
        // The deadline is shared, so every later conversion would time out as well; what was read
        // so far is kept.
        if (transfer.status == SnapshotReader::Status::TimedOut) {
            qCWarning(
                lcManager,
                "the exiting clipboard owner did not answer %s in time; %lld of %lld targets kept",
                target.constData(), qlonglong(saved.size()), qlonglong(targets.size()));
            break;
        }
        if (transfer.status != SnapshotReader::Status::Ok)
            continue;
        // The answer that crosses the limit is dropped along with every later one. For example,
        // with maxBytes 1000 and 800 bytes already kept, a 300-byte answer makes 1100, so reading
        // stops.
        total += transfer.data.size();
        if (total > m_maxBytes)
            break;
        ClipboardOffer::Answer answer;
        answer.type = m_transfer.atomNames({transfer.type}).value(0);
        answer.data = std::move(transfer.data);
        // A zero format is stored as 8.
        answer.format = transfer.format == 0 ? 8 : transfer.format;
        if (answer.type.isEmpty())
            continue;
        saved.append({target, std::move(answer)});
    }
    if (saved.isEmpty()) {
        qCWarning(lcManager, "nothing of the exiting clipboard owner's %lld targets could be read",
                  qlonglong(targets.size()));
        // If nothing was kept, SAVE_TARGETS is refused.
        return std::nullopt;
    }
    return saved;
}

} // namespace vb
