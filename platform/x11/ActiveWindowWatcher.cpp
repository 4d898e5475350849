#include "platform/x11/ActiveWindowWatcher.h"

#include <QSocketNotifier>

namespace vb {

ActiveWindowWatcher::ActiveWindowWatcher(const char *display, std::function<void()> changed)
    : m_connection(display)
    , m_changed(std::move(changed)) {
    if (!m_connection.isValid())
        return;
    m_activeWindowAtom = m_connection.atom("_NET_ACTIVE_WINDOW");
    // Event masks are kept per client: selecting on the root through this
    // connection leaves every other client's selection as it was.
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection.get(), m_connection.root(), XCB_CW_EVENT_MASK, &mask);
    m_connection.flush();
    m_notifier =
        std::make_unique<QSocketNotifier>(m_connection.fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readEvents(); });
}

ActiveWindowWatcher::~ActiveWindowWatcher() = default;

void ActiveWindowWatcher::readEvents() {
    bool activeChanged = false;
    while (xcb_generic_event_t *raw = xcb_poll_for_event(m_connection.get())) {
        const XcbReply<xcb_generic_event_t> event(raw);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *notice = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (notice->atom == m_activeWindowAtom)
            activeChanged = true;
    }
    if (xcb_connection_has_error(m_connection.get())) {
        // The server has gone; nothing more will come.
        m_notifier->setEnabled(false);
        return;
    }
    if (activeChanged && m_changed)
        m_changed();
}

} // namespace vb
