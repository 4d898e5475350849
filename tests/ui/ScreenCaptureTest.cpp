/*
 * Exercises the screen capture commands through a main-window harness whose fake desktop supplies
 * a fixed picture and a fake clipboard. The tests check that captures land as Bitmap rows in
 * CLIPDATA and in the clipboard. Area captures open an AreaSelectionWindow, so before triggering
 * the action a test schedules a helper that polls for that window and then sends it synthetic
 * mouse events. Each trigger is followed by the desktop's deliverPending() before stored clips and
 * clipboard are checked. Two further tests use AreaSelectionWindow directly: one covers its dashed
 * outline and phase stepping, the other its geometry, flags, cursor and frozen picture.
 */
#include "ui/ScreenCaptureCommands.h"

#include "capture/CaptureFlags.h"
#include "tests/ui/MainWindowHarness.h"
#include "ui/AreaSelectionWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every pixel differs from every other: red is x % 256, green is y and blue is 255 - x % 200, and
// the red/blue pair repeats only after 6400 columns, far beyond the width of 400. At (300, 80) the
// colour is (44, 80, 155), so a crop taken from the wrong offset cannot compare equal.
QImage desktopPicture() {
    QImage picture(400, 100, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y, 255 - x % 200));
    }
    return picture;
}

void sendMouse(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    // Supplies both the widget-local and the global position; sendEvent delivers the event before
    // returning.
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// Drags from `from` to `to` with the left button in the area window once it
// opens (a click when both are the same); looks for it every 10 ms.
void dragWhenAreaWindowOpens(QPoint from, QPoint to, int triesLeft = 500) {
    // Polls about 500 times, 10 ms apart (roughly 5 seconds), before failing the test. Because the
    // timer is queued before the action fires, the first look happens once the event loop next
    // runs.
    QTimer::singleShot(10, [from, to, triesLeft] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *area = qobject_cast<AreaSelectionWindow *>(widget);
            // Only a visible selection window counts; other top-level widgets are skipped.
            if (!area || !area->isVisible())
                continue;
            sendMouse(area, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            // A move to the midpoint comes between press and release, with the left button
            // reported as held.
            sendMouse(area, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
            sendMouse(area, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            sendMouse(area, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            return;
        }
        if (triesLeft > 0)
            dragWhenAreaWindowOpens(from, to, triesLeft - 1);
        else
            ADD_FAILURE() << "the area window did not open";
    });
}

class ScreenCaptureTest : public ::testing::Test {
protected:
    ScreenCaptureTest() {
        h.desktop.screen().setPicture(desktopPicture());
        // Shortens the grabber's delay to 1 ms for these tests.
        h.window->screenCapture().grabber().delayMs = 1;
    }

    int bitmapClips() {
        Cursor cursor = h.store().query(u"SELECT COUNT(*) FROM CLIPDATA WHERE Type='Bitmap'"_s);
        // -1 marks a query that returned no row, distinct from a count of zero.
        return cursor.step() ? int(cursor.int64(0)) : -1;
    }

    QAction *action(const QString &name) { return h.window->findChild<QAction *>(name); }

    MainWindowHarness h;
};

TEST_F(ScreenCaptureTest, TheWholeScreenBecomesABitmapClipAndTheWindowComesBack) {
    h.window->hideToTray();
    // Starting hidden in the tray shows that a capture brings the window back.
    ASSERT_TRUE(h.window->isHiddenToTray());
    QAction *capture = action(u"captureScreenAction"_s);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F12));
    capture->trigger();
    h.desktop.deliverPending();
    EXPECT_EQ(bitmapClips(), 1);
    EXPECT_EQ(h.desktop.clipboard().content().bitmap->convertToFormat(QImage::Format_RGB32),
              desktopPicture());
    // The window shows afterwards even though it was in the tray before.
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_FALSE(h.window->isHiddenToTray());
    // The allowOwnCapture flag is off once the capture has completed.
    EXPECT_FALSE(h.window->core().flags().allowOwnCapture);
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join(u'\n').toStdString();

    // The tray's entry does the same.
    action(u"trayCaptureScreenAction"_s)->trigger();
    h.desktop.deliverPending();
    EXPECT_EQ(bitmapClips(), 2);
}

TEST_F(ScreenCaptureTest, AnAreaDraggedBackwardsIsStoredAsTheSamePixels) {
    // Queued before the trigger, so the drag is ready when the area window appears.
    dragWhenAreaWindowOpens(QPoint(300, 80), QPoint(100, 20));
    QAction *area = action(u"captureScreenAreaAction"_s);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    area->trigger();
    h.desktop.deliverPending();
    EXPECT_EQ(bitmapClips(), 1);
    // Dragging from (300, 80) back to (100, 20) gives QRect(100, 20, 200, 60): width 300 - 100 =
    // 200 and height 80 - 20 = 60.
    EXPECT_EQ(h.desktop.clipboard().content().bitmap->convertToFormat(QImage::Format_RGB32),
              desktopPicture().copy(QRect(100, 20, 200, 60)));
    EXPECT_TRUE(h.window->isVisible());
}

TEST_F(ScreenCaptureTest, AClickWithoutADragStoresNothingAndLetsNoOwnCopyThrough) {
    // Press and release at the same point make a click, not a drag.
    dragWhenAreaWindowOpens(QPoint(50, 50), QPoint(50, 50));
    action(u"captureScreenAreaAction"_s)->trigger();
    h.desktop.deliverPending();
    EXPECT_EQ(bitmapClips(), 0);
    // A writeCount of 0 shows the clipboard was never written, not only that nothing was stored.
    EXPECT_EQ(h.desktop.clipboard().writeCount(), 0);
    EXPECT_TRUE(h.window->isVisible());
    // The next copy the program makes itself is not taken for a capture.
    EXPECT_FALSE(h.window->core().flags().allowOwnCapture);
}

TEST(AreaSelectionWindowTest, TheOutlineRunsFiveWhiteThenThreeRedAndMarches) {
    // A rectangle 10 pixels wide and 6 high, from (0, 0) to (9, 5), at phase 128.
    const auto pixels = AreaSelectionWindow::outline(QPoint(0, 0), QPoint(9, 5), 128);
    // Ten pixels along each long edge and six along each short one, corners
    // walked by both edges that meet there.
    ASSERT_EQ(pixels.size(), 10 + 6 + 10 + 6);
    QString pattern;
    for (const auto &pixel : pixels.mid(0, 16))
        pattern += pixel.red ? u'R' : u'w';
    // The pattern repeats every eight pixels and carries on across the corner from the top edge
    // into the right edge.
    EXPECT_EQ(pattern, u"wwwwwRRRwwwwwRRR"_s);
    EXPECT_EQ(pixels[0].at, QPoint(0, 0));
    EXPECT_EQ(pixels[9].at, QPoint(9, 0));
    // Index 9 ends the top edge at (9, 0) and index 10 starts the right edge at the same corner;
    // the walk ends back at (0, 0).
    EXPECT_EQ(pixels[10].at, QPoint(9, 0));
    EXPECT_EQ(pixels[15].at, QPoint(9, 5));
    EXPECT_EQ(pixels.last().at, QPoint(0, 0));

    // Each tick moves the phase two bits down: the dashes move two pixels.
    QList<int> phases{128};
    for (int tick = 0; tick < 4; ++tick)
        phases << AreaSelectionWindow::nextPhase(quint8(phases.last()));
    // Phase 2 wraps to 128 instead of shifting to 0, so the cycle has four steps.
    EXPECT_EQ(phases, (QList<int>{128, 32, 8, 2, 128}));
    const auto moved = AreaSelectionWindow::outline(QPoint(0, 0), QPoint(9, 5), 32);
    // At phase 32, two ticks on, the pixel at i + 2 has the colour the phase-128 outline had at i,
    // all along the top edge.
    for (int i = 0; i + 2 < 10; ++i)
        EXPECT_EQ(moved[i + 2].red, pixels[i].red) << i;
}

TEST(AreaSelectionWindowTest, ItCoversTheVirtualScreenAndShowsTheStillPicture) {
    const QImage frozen = desktopPicture();
    // The rectangle passed in is the virtual screen that the window must cover.
    AreaSelectionWindow window(frozen, QRect(0, 0, 400, 100));
    window.show();
    EXPECT_EQ(window.geometry(), QRect(0, 0, 400, 100));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.cursor().shape(), Qt::CrossCursor);
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Before any press, the grab shows exactly the frozen picture, pixel for pixel.
    EXPECT_EQ(shown, frozen);
    // A right-button release does not end the selection.
    sendMouse(&window, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
    sendMouse(&window, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton, Qt::NoButton);
    // The press still recorded the start corner, and the window stays open.
    EXPECT_EQ(window.startCorner(), QPoint(10, 10));
    EXPECT_TRUE(window.isVisible());
}

} // namespace
