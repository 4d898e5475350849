#pragma once

#include "platform/Clipboard.h"

#include <functional>

namespace vb {

struct CaptureFlags;

// Hears the desktop's clipboard changes and hands each one to the capture,
// once. Prefers the format listener; where the backend has none it joins the
// viewer chain, passes every change notification on to the next viewer
// exactly once (captured, refused or failed alike) and keeps the chain
// intact when other viewers leave. The mode chosen at start() never changes.
//
// While it runs, the monitor also holds the desktop's clipboard manager role
// where the backend has one, so that a copy outlives the program that made
// it. A role another manager holds already is left to it (and logged); the
// monitor runs the same either way.
//
// A format-listener notification that repeats the sequence number of the
// last one handed on is a repeat: nothing is captured, and the skip flag is
// lowered. The number is the one the message carries (the change's own,
// however late the message is handled), else the clipboard's current one.
class ClipboardMonitor {
public:
    // `onChange` runs the capture (CaptureEngine::onClipboardChange). The
    // clipboard and the flags must outlive the monitor.
    ClipboardMonitor(Clipboard &clipboard, CaptureFlags &flags, std::function<void()> onChange);
    ~ClipboardMonitor();
    ClipboardMonitor(const ClipboardMonitor &) = delete;
    ClipboardMonitor &operator=(const ClipboardMonitor &) = delete;

    // Installs the message handler on the clipboard and registers the format
    // listener, or joins the viewer chain; then claims the clipboard manager
    // role.
    void start();
    // Releases the manager role if start() claimed it, leaves the viewer
    // chain (or ends the listener) and drops the handler.
    void stop();
    bool isRunning() const { return m_running; }

    // Whether the viewer chain is in use: the main window shows
    // "&Reconnect to Clipboard Chain" (and the separator below it) exactly
    // then.
    bool isViewerChainInUse() const { return m_running && !m_usingFormatListener; }
    bool isUsingFormatListener() const { return m_usingFormatListener; }
    WindowHandle nextViewer() const { return m_nextViewer; }

    // Passes the change being handled on to the next viewer; a second call
    // in the same notification sends nothing, and nothing is sent with the
    // format listener. Called by the capture once it has read the
    // clipboard; the monitor calls it itself after the capture otherwise.
    void forwardChange();

    // "&Reconnect to Clipboard Chain": leaves and rejoins the chain. Does
    // nothing with the format listener.
    void reconnect();

    // One message to the application window (the handler start() installs).
    void handleMessage(const ClipboardMessage &message);

private:
    void runCapture(bool forwardPending);
    void claimManagerRole();

    Clipboard &m_clipboard;
    CaptureFlags &m_flags;
    std::function<void()> m_onChange;
    bool m_running = false;
    bool m_usingFormatListener = false;
    WindowHandle m_nextViewer = 0;
    // start() took the clipboard manager role, so stop() gives it back.
    bool m_claimedManagerRole = false;
    quint32 m_lastSequence = 0;
    // The notification being handled still owes the next viewer its
    // DrawClipboard.
    bool m_forwardPending = false;
};

} // namespace vb
