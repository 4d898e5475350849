#pragma once

#include <QList>

#include <functional>

namespace vb {

// The simulated desktop's message queue: everything the system would post or
// send to the program (clipboard notifications, hotkey presses) waits here
// until the program pumps (Keyboard::flush) or a test delivers it, in the
// order it was posted. Delivery may nest: a message whose handling pumps
// again lets the messages behind it run inside it, as a real message loop
// does.
class SimMessageQueue {
public:
    using Message = std::function<void()>;

    void post(Message message);
    // Runs messages until none is left, including those posted meanwhile.
    void deliverPending();
    qsizetype pendingCount() const { return m_pending.size(); }

    // When on, every message runs as it is posted (after any still waiting),
    // as a backend that notifies synchronously does; a program that raises a
    // guard only after the call that triggers the notification is then
    // caught. Off by default.
    void setImmediate(bool immediate) { m_immediate = immediate; }
    bool isImmediate() const { return m_immediate; }

private:
    QList<Message> m_pending;
    bool m_immediate = false;
};

} // namespace vb
