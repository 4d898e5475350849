#pragma once

#include <QImage>
#include <QRect>

#include <functional>
#include <optional>

namespace vb {

class Clipboard;
class ScreenSource;

// Grabs the desktop as a picture: the whole virtual screen (every monitor),
// or a rectangle the user drags over a still image of it. A grabbed picture
// goes onto the clipboard as a bitmap, from where the ordinary capture
// stores it. Runs on the UI thread; the waits let the desktop repaint after
// the program's windows went away.
class ScreenGrabber {
public:
    struct Hooks {
        // Takes the program's windows off the screen, and brings them back.
        std::function<void()> minimize;
        std::function<void()> restore;
        // Waits `ms` milliseconds while the desktop repaints.
        std::function<void(int ms)> wait;
        // Lets the user pick a rectangle on `frozen` (the virtual screen as
        // it was, its top-left pixel at the virtual screen's top-left).
        // Returns the two corners in `frozen`'s pixels, in the order the
        // user dragged, or nothing when the selection was abandoned.
        std::function<std::optional<std::pair<QPoint, QPoint>>(const QImage &frozen,
                                                               const QRect &virtualScreen)>
            selectArea;
    };

    ScreenGrabber(ScreenSource &screen, Clipboard &clipboard, Hooks hooks);

    // Put every captured picture on the clipboard.
    bool autoCopy = true;
    // The pause before grabbing (and, for an area, again after the
    // selection), in milliseconds.
    int delayMs = 500;
    // Take the program's windows off the screen while capturing.
    bool minimize = true;

    // The whole virtual screen; a null image when it could not be read.
    QImage captureScreen();
    // The area the user selects; a null image when the selection was
    // abandoned, had no width or height (a click without a drag), or the
    // screen could not be read. Nothing goes to the clipboard then.
    QImage captureArea();
    // Puts the last captured picture on the clipboard as a bitmap; false
    // when there is none or the clipboard could not be taken.
    bool copyToClipboard();

    const QImage &picture() const { return m_picture; }
    // The corners of the last area selected, in virtual-screen pixels.
    QRect lastSelection() const { return m_selection; }

    // The rectangle between two drag corners whichever way the drag went:
    // the pixels from the smaller to (not including) the larger coordinate.
    static QRect selectionBetween(QPoint start, QPoint end);

private:
    void pause(int ms);

    ScreenSource &m_screen;
    Clipboard &m_clipboard;
    Hooks m_hooks;
    QImage m_picture;
    QRect m_selection;
};

} // namespace vb
