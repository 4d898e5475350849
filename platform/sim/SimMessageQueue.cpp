/*
 * Messages wait in a FIFO list, and each is taken off before it runs, so a message that pumps
 * again never runs itself a second time.
 */
#include "platform/sim/SimMessageQueue.h"

namespace vb {

void SimMessageQueue::post(Message message) {
    m_pending.append(std::move(message));
    if (m_immediate)
        deliverPending();
}

void SimMessageQueue::deliverPending() {
    while (!m_pending.isEmpty()) {
        const Message message = m_pending.takeFirst();
        message();
    }
}

} // namespace vb
