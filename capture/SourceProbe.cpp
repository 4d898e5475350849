/*
 * Watches the foreground window for two purposes. While RelayPaste is on, it records the last
 * window of another program as the paste target and shows that window's title. When the front
 * window's title contains the AltIE text, it scans every window text for a page address and stores
 * it in CaptureFlags::browserUrl. Ticks come from foreground-change notices when the window system
 * provides them, and otherwise from the timer. The timer also runs while AltIE is set, so the
 * address is read again even when the front window does not change. A notice missed while disabled
 * leads to one tick when the probe is enabled again.
 */
#include "capture/SourceProbe.h"

#include "capture/CaptureFlags.h"
#include "capture/CaptureHost.h"
#include "platform/WindowSystem.h"
#include "store/HeldSettings.h"

#include <QFileInfo>

namespace vb {

SourceProbe::SourceProbe(WindowSystem &windows, CaptureFlags &flags, const HeldSettings &settings,
                         CaptureHost &host, QObject *parent)
    : QObject(parent)
    , m_windows(windows)
    , m_flags(flags)
    , m_settings(settings)
    , m_host(host) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SourceProbe::tick);
}

SourceProbe::~SourceProbe() {
    // Passes an empty callback in place of the one that captures this probe.
    if (m_followsNotices)
        m_windows.watchForeground({});
}

void SourceProbe::setTimerEnabled(bool enabled) {
    m_running = enabled;
    // The foreground notices are requested only once, on the first enable; the result of
    // watchForeground says whether they will arrive.
    if (enabled && !m_watchAsked) {
        m_watchAsked = true;
        m_followsNotices = m_windows.watchForeground([this] { foregroundChanged(); });
        // The window in front now, without waiting for the first change.
        m_missedNotice = m_followsNotices;
    }
    // A notice missed while disabled, or the first enable when notices are available, is made up
    // for with one immediate tick.
    if (enabled && m_missedNotice) {
        m_missedNotice = false;
        tick();
    }
    updateTimer();
}

void SourceProbe::updateTimer() {
    // Polling is needed when no notices come, or when AltIE is set. For example, with notices on
    // and AltIE empty, the timer stops and ticks come only from foreground changes.
    const bool poll = m_running && (!m_followsNotices || !m_settings.altIE.isEmpty());
    if (poll && !m_timer.isActive())
        m_timer.start();
    else if (!poll)
        m_timer.stop();
}

void SourceProbe::foregroundChanged() {
    if (!m_running) {
        // Recorded so that setTimerEnabled(true) ticks at once instead of waiting for the next
        // change.
        m_missedNotice = true;
        return;
    }
    tick();
}

QString SourceProbe::ieWindowTitle() {
    return QStringLiteral("Microsoft Internet Explorer");
}

QString SourceProbe::processExeName(WindowSystem &windows, WindowHandle window) {
    // A handle of 0 means no window, so no process is looked up.
    if (window == 0)
        return {};
    const qint64 pid = windows.windowProcessId(window);
    if (pid == 0)
        return {};
    return windows.processExecutable(pid);
}

QString SourceProbe::processExeFileName(WindowSystem &windows, WindowHandle window) {
    // For example, a path ending in "\bin\notepad.exe" gives "NOTEPAD.EXE"; an unknown process
    // gives the empty string.
    return QFileInfo(processExeName(windows, window)).fileName().toUpper();
}

void SourceProbe::tick() {
    // AltIE may have been set or cleared since the last look.
    updateTimer();
    const WindowHandle window = m_windows.foregroundWindow();
    // Nothing is recorded for no window or for this program's own windows, so the target stays on
    // the last outside window.
    if (window == 0 || m_windows.isOwnWindow(window))
        return;

    // The RelayPaste target: any other program's window but the taskbar.
    if (m_host.isRelayPasteOn()) {
        // The class name is cut to 254 characters and then trimmed; a taskbar window never becomes
        // the paste target.
        const QString className = m_windows.windowClass(window).left(254).trimmed();
        if (!className.contains(QLatin1String("Shell_TrayWnd")) &&
            window != m_flags.relayPasteTarget) {
            m_flags.relayPasteTarget = window;
            m_host.showRelayPasteStatus(QStringLiteral("RelayPaste : ") +
                                        m_windows.windowTitle(window).left(254));
        }
    }

    const QString title = m_windows.windowTitle(window);
    const QString &altIe = m_settings.altIE;
    // The busy flag makes a tick reached during a running scan skip the scan instead of starting a
    // second one.
    if (!altIe.isEmpty() && title.contains(altIe) && !m_urlScanBusy)
        m_flags.browserUrl = scanWindowsForUrl(title);
}

QString SourceProbe::scanWindowsForUrl(const QString &title) {
    // Sets the busy flag for the whole scan and clears it on every exit, including an exception.
    struct Busy {
        bool &flag;
        explicit Busy(bool &f)
            : flag(f) {
            flag = true;
        }
        ~Busy() { flag = false; }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;
    } busy(m_urlScanBusy);

    // Starts from the current address, so that address is returned unchanged when no child text
    // holds a scheme.
    QString result = m_flags.browserUrl;

    // Windows without text contribute nothing, so a child is counted under
    // the last top-level window that had a text.
    struct Line {
        bool parent;
        QString text;
    };
    QList<Line> lines;
    // Flattens the window tree into one list: each non-empty top-level text followed by the
    // non-empty texts of its descendants, each cut to 254 characters.
    for (const WindowHandle top : m_windows.topLevelWindows()) {
        const QString text = m_windows.windowTitle(top).left(254);
        if (!text.isEmpty())
            lines.append({true, text});
        for (const WindowHandle child : m_windows.descendantWindows(top)) {
            const QString childText = m_windows.windowTitle(child).left(254);
            if (!childText.isEmpty())
                lines.append({false, childText});
        }
    }

    static const QStringList schemes = {QStringLiteral("http://"), QStringLiteral("ftp://"),
                                        QStringLiteral("https://"), QStringLiteral("file://")};
    QString parentTitle;
    bool collected = false;
    for (const Line &line : std::as_const(lines)) {
        if (line.parent) {
            // Once a child under a matching title has been seen, the next top-level text ends the
            // search. Before that, later top-level windows with the same title are tried.
            if (collected)
                break;
            parentTitle = line.text;
            continue;
        }
        // Children of a top-level window whose text differs from `title` are passed over.
        if (parentTitle != title)
            continue;
        collected = true;
        bool stop = false;
        for (const QString &scheme : schemes) {
            const qsizetype at = line.text.indexOf(scheme);
            if (at < 0)
                continue;
            result = line.text.mid(at);
            // Under a MyIE2 parent the search goes on, so a later scheme or child holding an
            // address overwrites the result.
            if (!parentTitle.contains(QLatin1String("MyIE2"))) {
                stop = true;
                break;
            }
        }
        if (stop)
            break;
    }

    if (result.size() > 2 && result.endsWith(QLatin1String("..")))
        result.chop(2);
    return result;
}

} // namespace vb
