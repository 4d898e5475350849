#pragma once

#include "platform/WindowSystem.h"

#include <QHash>
#include <QObject>

#include <functional>

namespace vb {

// What a test says about a window it creates on the simulated desktop.
struct SimWindowSpec {
    QString title{};
    QString className{};
    // 0: the window gets a process of its own, numbered by the desktop. Use
    // SimWindows::ownProcessId() for a window of the program itself.
    qint64 processId = 0;
    // The process's executable; set for the process, not the window (the
    // last non-empty path given for a process wins).
    QString executable{};
    bool visible = true;
    bool minimized = false;
    // Where the window's text caret is, in screen coordinates; none when the
    // window has no caret.
    std::optional<QPoint> caret{};
    // 0 for a top-level window.
    WindowHandle parent = 0;
};

// One call the program made to change the desktop's windows, in call order.
struct SimWindowCall {
    enum Kind { Restore, Raise, Activate };
    Kind kind = Activate;
    WindowHandle window = 0;
    // activateWindow's answer; true for the other calls on a known window.
    bool result = true;

    bool operator==(const SimWindowCall &) const = default;
};

// A screen of the simulated desktop and the part of it panels leave free.
struct SimScreen {
    QRect geometry;
    QRect workArea;
};

// The simulated desktop's windows. Top-level windows are stacked, topmost
// first; a new one goes on top. One top-level window is the foreground
// window, and the keyboard focus is on it or on one of its descendants. Each
// window holds the text typed into it (see SimKeyboard).
//
// The program's own process has an application window from the start: a
// hidden top-level window, the one clipboard messages are addressed to.
//
// Restoring a minimised window also raises and activates it, as the real
// systems do (unless activation is refused). Visibility is as the system
// tells it: a window counts as visible only when it and all its ancestors
// are shown.
class SimWindows final : public WindowSystem {
public:
    SimWindows();

    WindowHandle foregroundWindow() override { return m_foreground; }
    QString windowTitle(WindowHandle window) override;
    QString windowClass(WindowHandle window) override;
    bool isWindowVisible(WindowHandle window) override;
    bool isMinimized(WindowHandle window) override;
    qint64 windowProcessId(WindowHandle window) override;
    QString processExecutable(qint64 processId) override;
    bool isOwnWindow(WindowHandle window) override;
    // Answers as setForegroundNotices says (off by default: a desktop that
    // cannot tell, as one without a window manager).
    bool watchForeground(std::function<void()> changed) override;
    QList<WindowHandle> topLevelWindows() override { return m_stacking; }
    QList<WindowHandle> descendantWindows(WindowHandle window) override;
    void restoreWindow(WindowHandle window) override;
    void raiseWindow(WindowHandle window) override;
    bool activateWindow(WindowHandle window) override;
    std::optional<QPoint> caretPosition() override;
    QPoint pointerPosition() override { return m_pointer; }
    QRect screenGeometry(QPoint at) override;
    QRect workArea(QPoint at) override;

    // Creating and changing windows, as the other programs and the user do.
    // None of these is logged in calls().
    WindowHandle createWindow(const SimWindowSpec &spec);
    // Destroys the window and its descendants. The foreground and the focus
    // move off them (the focus to the top-level window when only a child
    // goes; nothing is in front when the foreground window goes).
    void destroyWindow(WindowHandle window);
    bool exists(WindowHandle window) const { return m_windows.contains(window); }
    // 0 for a top-level or unknown window.
    WindowHandle parentWindow(WindowHandle window) const;
    // The window itself when it is a top-level window; 0 when unknown.
    WindowHandle topLevelOf(WindowHandle window) const;
    void setTitle(WindowHandle window, const QString &title);
    void setVisible(WindowHandle window, bool visible);
    void setMinimized(WindowHandle window, bool minimized);
    void setCaret(WindowHandle window, std::optional<QPoint> caret);
    void setProcessExecutable(qint64 processId, const QString &path);

    // The user clicks into a window: its top-level window goes on top and to
    // the foreground, and the window gets the keyboard focus.
    void setForeground(WindowHandle window);
    // The window that receives key events; 0 when nothing is in front.
    WindowHandle focusWindow() const;
    // When on, activateWindow answers false and changes nothing, and
    // restoring a window no longer brings it forward.
    void setActivationRefused(bool refused) { m_activationRefused = refused; }
    // When on, the desktop tells a watcher each time the foreground window
    // changes, from the event loop as a real window manager's notice comes.
    void setForegroundNotices(bool on) { m_foregroundNotices = on; }

    qint64 ownProcessId() const { return m_ownProcessId; }
    WindowHandle applicationWindow() const { return m_applicationWindow; }

    // The text typed or pasted into a window.
    QString text(WindowHandle window) const;
    void setText(WindowHandle window, const QString &text);
    void insertText(WindowHandle window, const QString &text);
    // Backspace: removes the last character.
    void eraseCharacter(WindowHandle window);

    // Every restore, raise and activate call the program made.
    const QList<SimWindowCall> &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    void setPointerPosition(QPoint position) { m_pointer = position; }
    // The first screen is the primary one. At least one screen is kept.
    void setScreens(const QList<SimScreen> &screens);

private:
    struct Window {
        SimWindowSpec spec;
        QList<WindowHandle> children;
        // For a top-level window: which of its windows had the focus last.
        WindowHandle focus = 0;
        QString text;
    };

    Window *find(WindowHandle window);
    const Window *find(WindowHandle window) const;
    void collectDescendants(WindowHandle window, QList<WindowHandle> &into) const;
    void bringForward(WindowHandle window);
    void setForegroundWindow(WindowHandle topLevel);
    const SimScreen &screenAt(QPoint at) const;

    QHash<WindowHandle, Window> m_windows;
    QList<WindowHandle> m_stacking; // top-level windows, topmost first
    bool m_foregroundNotices = false;
    std::function<void()> m_foregroundWatcher;
    // Queued notices die with the desktop.
    QObject m_noticeContext;
    QHash<qint64, QString> m_executables;
    QList<SimWindowCall> m_calls;
    QList<SimScreen> m_screens;
    WindowHandle m_foreground = 0;
    WindowHandle m_nextHandle = 0x00400001;
    qint64 m_nextProcessId = 5001;
    qint64 m_ownProcessId = 4242;
    WindowHandle m_applicationWindow = 0;
    QPoint m_pointer{400, 300};
    bool m_activationRefused = false;
};

} // namespace vb
