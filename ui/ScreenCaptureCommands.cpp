#include "ui/ScreenCaptureCommands.h"

#include "capture/CaptureFlags.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"
#include "ui/AreaSelectionWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace vb {

namespace {

// Lets the event loop run for `ms` without taking the user's input, so the
// desktop repaints where the program's windows were and the commands cannot
// be started again meanwhile.
void waitForRepaint(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

ScreenCaptureCommands::ScreenCaptureCommands(Platform platform, CaptureFlags &flags, Hooks hooks,
                                             QObject *parent)
    : QObject(parent)
    , m_flags(flags)
    , m_hooks(std::move(hooks))
    , m_grabber(platform.screen, platform.clipboard,
                ScreenGrabber::Hooks{
                    .minimize = [this] { minimizeOtherWindows(); },
                    .restore = [this] { restoreOtherWindows(); },
                    .wait = waitForRepaint,
                    .selectArea =
                        [](const QImage &frozen, const QRect &virtualScreen) {
                            AreaSelectionWindow window(frozen, virtualScreen);
                            return window.exec();
                        },
                }) {}

void ScreenCaptureCommands::captureScreen() {
    run([this] { return m_grabber.captureScreen(); });
}

void ScreenCaptureCommands::captureScreenArea() {
    run([this] { return m_grabber.captureArea(); });
}

void ScreenCaptureCommands::run(const std::function<QImage()> &grab) {
    if (m_busy)
        return;
    m_busy = true;
    // The clipboard change the grab makes is the program's own, and is to be
    // captured all the same; the capture lowers the flag once it has seen it.
    m_flags.allowOwnCapture = true;
    if (m_hooks.hideMainWindow)
        m_hooks.hideMainWindow();
    const QImage picture = grab();
    // Nothing reached the clipboard (abandoned, a click without a drag, or
    // the screen unreadable): the flag must not let a later copy of the
    // program's own, a copy-back say, be stored as a new clip.
    if (picture.isNull() || !m_grabber.autoCopy)
        m_flags.allowOwnCapture = false;
    if (m_hooks.showMainWindow)
        m_hooks.showMainWindow();
    m_busy = false;
}

void ScreenCaptureCommands::minimizeOtherWindows() {
    // The main window is hidden by the command (or, without a notification
    // area, minimised: withdrawing it as well would let the window manager
    // place it anew when it comes back); any other window of the program on
    // the screen (a modeless dialog) leaves it too.
    m_hiddenWindows.clear();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !widget->isMinimized() && !qobject_cast<QMenu *>(widget) &&
            widget->windowType() != Qt::ToolTip) {
            m_hiddenWindows.append(widget);
            widget->hide();
        }
    }
}

void ScreenCaptureCommands::restoreOtherWindows() {
    for (const QPointer<QWidget> &widget : std::as_const(m_hiddenWindows)) {
        if (widget)
            widget->show();
    }
    m_hiddenWindows.clear();
}

} // namespace vb
