#pragma once

#include "platform/PlatformTypes.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace vb {

class CaptureHost;
class WindowSystem;
struct CaptureFlags;
struct HeldSettings;

// Keeps two things current in the background, on a 500 ms timer: the
// RelayPaste target (the last window of another program that was in front,
// shown in status panel 2 through the host) and, for a browser named by the
// AltIE setting, the page address found in its child windows' texts
// (CaptureFlags::browserUrl). Browsers are not asked for their address
// here: the system offers no such conversation, so browserUrl changes only
// through the window-text scan, and copies carry their own page addresses.
//
// The capture's queue switches the timer off from the first change it
// handles until the queue is empty.
class SourceProbe : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 500;

    // Everything must outlive the probe. The timer does not run until
    // start().
    SourceProbe(WindowSystem &windows, CaptureFlags &flags, const HeldSettings &settings,
                CaptureHost &host, QObject *parent = nullptr);

    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    void setTimerEnabled(bool enabled) { enabled ? m_timer.start() : m_timer.stop(); }
    bool isTimerEnabled() const { return m_timer.isActive(); }

    // One timer tick.
    void tick();

    // The text a window title holds when the classic system browser shows a
    // page: there is no setting to read it from here, so it is the default.
    static QString ieWindowTitle();

    // The page address in the texts of the child windows of the top-level
    // window titled exactly `title` (the first such window, then the ones
    // after it until an address was collected): the text of the first child
    // that holds "http://", "ftp://", "https://" or "file://", from that
    // scheme on ("MyIE2" windows: the last such child wins). A result ending
    // in ".." loses those two dots. browserUrl unchanged when none is found.
    QString scanWindowsForUrl(const QString &title);

    // Path of the executable of the window's process; empty when unknown.
    static QString processExeName(WindowSystem &windows, WindowHandle window);
    // The upper-cased file-name part of processExeName.
    static QString processExeFileName(WindowSystem &windows, WindowHandle window);

private:
    WindowSystem &m_windows;
    CaptureFlags &m_flags;
    const HeldSettings &m_settings;
    CaptureHost &m_host;
    QTimer m_timer;
    bool m_urlScanBusy = false;
};

} // namespace vb
