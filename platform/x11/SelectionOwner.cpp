#include "platform/x11/SelectionOwner.h"

#include "platform/x11/ClipboardOffer.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace vb {

using namespace std::chrono_literals;

SelectionOwner::SelectionOwner(XcbConnection &connection, xcb_window_t window, qsizetype chunkBytes,
                               std::chrono::milliseconds stallTimeout)
    : m_connection(connection)
    , m_window(window)
    , m_stallTimeout(stallTimeout) {
    // Property requests carry at most the server's request size; answers
    // above a piece's size go out with INCR.
    const qsizetype maxRequestBytes =
        qsizetype(xcb_get_maximum_request_length(m_connection.get())) * 4;
    m_chunkBytes = std::clamp<qsizetype>(std::min(chunkBytes, maxRequestBytes - 1024), 1024,
                                         qsizetype(1) << 24);
    m_targets = m_connection.atom("TARGETS");
    m_timestamp = m_connection.atom("TIMESTAMP");
    m_multiple = m_connection.atom("MULTIPLE");
    m_incr = m_connection.atom("INCR");
    m_incrTimer.setInterval(500ms);
    QObject::connect(&m_incrTimer, &QTimer::timeout, &m_incrTimer, [this] { expireIncrSends(); });
}

SelectionOwner::~SelectionOwner() = default;

SelectionOwner::Offered *SelectionOwner::find(xcb_atom_t selection) {
    const auto it = std::find_if(m_offered.begin(), m_offered.end(),
                                 [&](const Offered &o) { return o.selection == selection; });
    return it == m_offered.end() ? nullptr : &*it;
}

void SelectionOwner::setOffer(xcb_atom_t selection, std::unique_ptr<ClipboardOffer> offer,
                              xcb_timestamp_t since) {
    Offered *offered = find(selection);
    if (!offered)
        offered = &m_offered.emplace_back(Offered{selection, nullptr, XCB_CURRENT_TIME});
    offered->offer = std::move(offer);
    offered->since = since;
}

ClipboardOffer *SelectionOwner::offer(xcb_atom_t selection) const {
    const auto it = std::find_if(m_offered.cbegin(), m_offered.cend(),
                                 [&](const Offered &o) { return o.selection == selection; });
    return it == m_offered.cend() ? nullptr : it->offer.get();
}

void SelectionOwner::clearSelection(const xcb_selection_clear_event_t *clear) {
    // A clear that predates the current ownership belongs to an earlier
    // offer and is stale.
    Offered *offered = find(clear->selection);
    if (offered && clear->owner == m_window && timeNotBefore(clear->time, offered->since))
        offered->offer.reset();
}

void SelectionOwner::answerRequest(const xcb_selection_request_event_t *request) {
    // Obsolete requestors name no property; the target's name serves.
    const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
    bool answered = false;
    Offered *offered = find(request->selection);
    if (offered && offered->offer && request->owner == m_window &&
        (request->time == XCB_CURRENT_TIME || timeNotBefore(request->time, offered->since)))
        answered = answerTarget(*offered->offer, offered->since, request->requestor,
                                request->target, property, true);
    notifyRequestor(request, answered ? property : XCB_NONE);
}

bool SelectionOwner::answerTarget(ClipboardOffer &offer, xcb_timestamp_t ownedSince,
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

    const QByteArray name = m_connection.atomName(target);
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

void SelectionOwner::notifyRequestor(const xcb_selection_request_event_t *request,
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

void SelectionOwner::propertyChanged(const xcb_property_notify_event_t *event) {
    // The window's own properties carry the program's reads, not answers.
    if (event->window != m_window && event->state == XCB_PROPERTY_DELETE)
        continueIncrSend(event);
}

void SelectionOwner::startIncrSend(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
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
    if (!m_incrTimer.isActive())
        m_incrTimer.start();
}

void SelectionOwner::continueIncrSend(const xcb_property_notify_event_t *event) {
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

void SelectionOwner::finishIncrSend(std::vector<IncrSend>::iterator send) {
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
        m_incrTimer.stop();
}

void SelectionOwner::expireIncrSends() {
    const Clock::time_point now = Clock::now();
    for (auto it = m_incrSends.begin(); it != m_incrSends.end();) {
        if (now - it->lastActivity > m_stallTimeout) {
            finishIncrSend(it);
            it = m_incrSends.begin(); // finishing may have changed the vector
        } else {
            ++it;
        }
    }
    m_connection.flush();
}

} // namespace vb
