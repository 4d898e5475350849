#pragma once

#include "tools/ScreenGrabber.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace vb {

struct CaptureFlags;
struct Platform;

// "Capture Screen" and "Capture Screen Area": the main window goes to the
// tray, the desktop is grabbed (an area through AreaSelectionWindow), the
// picture goes onto the clipboard, and the window comes back. The ordinary
// clipboard capture stores the picture as a Bitmap clip: the commands let
// it take this one copy of the program's own.
class ScreenCaptureCommands final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // As "&Hide Vellumbox" does, and as a click on the tray icon brings
        // it back.
        std::function<void()> hideMainWindow;
        std::function<void()> showMainWindow;
    };

    ScreenCaptureCommands(Platform platform, CaptureFlags &flags, Hooks hooks,
                          QObject *parent = nullptr);

    void captureScreen();
    void captureScreenArea();
    bool isBusy() const { return m_busy; }

    ScreenGrabber &grabber() { return m_grabber; }

private:
    void run(const std::function<QImage()> &grab);
    void minimizeOtherWindows();
    void restoreOtherWindows();

    CaptureFlags &m_flags;
    Hooks m_hooks;
    ScreenGrabber m_grabber;
    QList<QPointer<QWidget>> m_hiddenWindows;
    bool m_busy = false;
};

} // namespace vb
