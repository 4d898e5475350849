#pragma once

#include "platform/Clipboard.h"
#include "platform/x11/WaitingChanges.h"

#include <QByteArray>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <xcb/xcb.h>

namespace vb {

// Hears the CLIPBOARD selection's changes on a thread and an X connection of
// its own, and takes each change another program makes the moment it is
// announced, whatever the program's UI thread is busy with (a commit, a
// modal dialog, painting): it numbers the change, runs the change reader on
// it (reading the content as of that change only, see
// SelectionTransfer::convert) and keeps the result until the UI thread takes
// it. A copy's owner may go as soon as the next copy is made; read this way,
// copies a few milliseconds apart are all read. For the same reason a read
// never waits long for an answer that a later copy has made pointless or
// impossible: it ends as soon as the clipboard is known to have changed
// hands before the request reached the owner, or the owner asked has gone,
// and shortly after the owner asked has been replaced.
//
// Changes whose new owner is the program's own window (its writes, its
// takeovers as clipboard manager) are neither numbered nor read: the program
// notifies its own writes itself.
//
// What waits is bounded (WaitingChanges, with its default limits); what
// the bounds drop is counted and logged.
class ClipboardWatcher {
public:
    using Taken = WaitingChanges::Taken;

    // `display` (empty: $DISPLAY). `ownWindow`: the program's window. The
    // sequence counter is shared with the program's own writes. `wake` runs
    // on the watcher's thread whenever a change starts waiting with none
    // waiting before it. `maxTransferBytes` bounds each transfer.
    ClipboardWatcher(const QByteArray &display, xcb_window_t ownWindow,
                     std::atomic<quint32> &sequence, qsizetype maxTransferBytes,
                     std::function<void()> wake);
    // Stops the thread (a read in progress ends at its deadline at the
    // latest).
    ~ClipboardWatcher();
    ClipboardWatcher(const ClipboardWatcher &) = delete;
    ClipboardWatcher &operator=(const ClipboardWatcher &) = delete;

    // Connects and starts the thread; false when the X server or its XFixes
    // extension cannot be used (nothing is heard then).
    bool start();
    bool isRunning() const { return m_thread.joinable(); }

    // The reader run on every change from now on; empty: changes are only
    // numbered. Thread-safe.
    void setReader(Clipboard::ChangeReader reader);
    // The oldest change taken and not yet handed out. Thread-safe.
    std::optional<Taken> take();
    int droppedCount() const { return m_dropped.load(); }

private:
    class Worker;

    void keep(Taken taken);

    QByteArray m_display;
    xcb_window_t m_ownWindow;
    std::atomic<quint32> &m_sequence;
    qsizetype m_maxTransferBytes;
    std::function<void()> m_wake;

    std::mutex m_mutex;
    Clipboard::ChangeReader m_reader;
    WaitingChanges m_waiting;
    std::atomic<int> m_dropped{0};

    int m_stopFd = -1;
    std::unique_ptr<Worker> m_worker;
    std::thread m_thread;
};

} // namespace vb
