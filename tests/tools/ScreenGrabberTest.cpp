/*
 * Checks the screen grabber against a simulated desktop holding a fixed two-monitor picture, with
 * hooks that log each window or timing step as a string instead of acting. Each test builds a
 * grabber through makeGrabber(), sets the corners the selection hook should return, then compares
 * the captured image, the clipboard bitmap and the logged event order. The cases cover the whole
 * screen, an area dragged from each corner, empty or abandoned selections, and a screen that
 * cannot be read. In every case the windows must be restored.
 */
#include "tools/ScreenGrabber.h"

#include "platform/sim/SimDesktop.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Two monitors side by side (300 and 200 pixels wide), painted so that every
// pixel differs from its neighbours: any shifted or mirrored copy shows.
QImage twoMonitors() {
    // The blue channel adds 100 for columns from 256 on, so columns 0 and 256 share a red value
    // but still differ: at (300, 10) the pixel is red 44, green 20, blue 100 + 2110 % 100 = 110.
    QImage picture(500, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y * 2, (x / 256) * 100 + (x * 7 + y) % 100));
    }
    return picture;
}

class ScreenGrabberTest : public ::testing::Test {
protected:
    ScreenGrabberTest() { desktop.screen().setPicture(twoMonitors()); }

    // The hooks capture `this` and read `corners` only when the selection hook runs, so a test can
    // set `corners` before building the grabber. The frozen image the grabber hands to the
    // selection is kept in frozenSeen for checking.
    ScreenGrabber makeGrabber() {
        return ScreenGrabber(desktop.screen(), desktop.clipboard(),
                             ScreenGrabber::Hooks{
                                 .minimize = [this] { events << "minimize"; },
                                 .restore = [this] { events << "restore"; },
                                 .wait = [this](int ms) { events << "wait " + std::to_string(ms); },
                                 .selectArea =
                                     [this](const QImage &frozen, const QRect &) {
                                         events << "select";
                                         frozenSeen = frozen;
                                         return corners;
                                     },
                             });
    }

    // The result is empty when the simulated clipboard holds no bitmap, which the ASSERT_TRUE
    // checks rely on.
    std::optional<QImage> clipboardPicture() { return desktop.clipboard().content().bitmap; }

    SimDesktop desktop;
    std::optional<std::pair<QPoint, QPoint>> corners;
    QImage frozenSeen;
    QList<std::string> events;
};

TEST_F(ScreenGrabberTest, TheWholeScreenSpansEveryMonitorAndGoesToTheClipboard) {
    ScreenGrabber grabber = makeGrabber();
    const QImage picture = grabber.captureScreen();
    EXPECT_EQ(picture.size(), QSize(500, 120));
    EXPECT_EQ(picture, twoMonitors());
    ASSERT_TRUE(clipboardPicture());
    // Converting to RGB32 before comparing means only the pixels count, not the format the
    // clipboard keeps them in.
    EXPECT_EQ(clipboardPicture()->convertToFormat(QImage::Format_RGB32), twoMonitors());
    // Minimize, then wait, then restore, with nothing in between for a full-screen grab.
    EXPECT_EQ(events, (QList<std::string>{"minimize", "wait 500", "restore"}));
}

TEST_F(ScreenGrabberTest, AnAreaDraggedInAnyDirectionSelectsTheSamePixels) {
    const QRect area(QPoint(250, 30), QSize(120, 50)); // across the monitors' border
    const QImage expected = twoMonitors().copy(area);
    const QPoint topLeft = area.topLeft();
    // The far corner is one past the area: from (250, 30) with size 120×50 it is (370, 80), while
    // QRect::bottomRight() would be (369, 79). The test expects lastSelection() to equal `area`,
    // so the second drag point counts as exclusive.
    const QPoint bottomRight = topLeft + QPoint(area.width(), area.height());
    const QPoint topRight(bottomRight.x(), topLeft.y());
    const QPoint bottomLeft(topLeft.x(), bottomRight.y());
    // All four drags have the same corners in different orders, so the grabber must sort the
    // coordinates before cutting.
    const std::pair<QPoint, QPoint> drags[] = {{topLeft, bottomRight},
                                               {bottomRight, topLeft},
                                               {topRight, bottomLeft},
                                               {bottomLeft, topRight}};
    for (const auto &drag : drags) {
        SCOPED_TRACE(testing::Message() << drag.first.x() << "," << drag.first.y() << " to "
                                        << drag.second.x() << "," << drag.second.y());
        // The fixture lives across iterations, so the log is cleared to keep each drag's events
        // apart.
        events.clear();
        corners = drag;
        ScreenGrabber grabber = makeGrabber();
        EXPECT_EQ(grabber.captureArea(), expected);
        EXPECT_EQ(grabber.lastSelection(), area);
        ASSERT_TRUE(clipboardPicture());
        EXPECT_EQ(clipboardPicture()->convertToFormat(QImage::Format_RGB32), expected);
        // The selection must be made on a still copy of the whole screen, not on a part of it.
        EXPECT_EQ(frozenSeen, twoMonitors());
        EXPECT_EQ(events,
                  (QList<std::string>{"minimize", "wait 500", "select", "wait 500", "restore"}));
    }
}

TEST_F(ScreenGrabberTest, NothingSelectedLeavesTheClipboardAsItWas) {
    struct Case {
        const char *what;
        std::optional<std::pair<QPoint, QPoint>> corners;
    } cases[] = {
        {"a click without a drag", std::make_pair(QPoint(40, 40), QPoint(40, 40))},
        {"a drag along one line", std::make_pair(QPoint(40, 40), QPoint(90, 40))},
        {"the selection abandoned", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        corners = c.corners;
        // The count is taken before each case, so any clipboard write during captureArea() shows
        // as a change.
        const int writes = desktop.clipboard().writeCount();
        ScreenGrabber grabber = makeGrabber();
        EXPECT_TRUE(grabber.captureArea().isNull());
        EXPECT_EQ(desktop.clipboard().writeCount(), writes);
        // The program's windows come back all the same.
        EXPECT_EQ(events.back(), "restore");
    }
}

TEST_F(ScreenGrabberTest, AnUnreadableScreenStillBringsTheWindowsBack) {
    desktop.screen().setBroken(true);
    ScreenGrabber grabber = makeGrabber();
    EXPECT_TRUE(grabber.captureScreen().isNull());
    EXPECT_TRUE(grabber.captureArea().isNull());
    EXPECT_EQ(desktop.clipboard().writeCount(), 0);
    // Each of the two calls logs its own minimize, wait and restore, and no "select" appears: an
    // unreadable screen stops captureArea() before the selection hook.
    EXPECT_EQ(events, (QList<std::string>{"minimize", "wait 500", "restore", "minimize", "wait 500",
                                          "restore"}));
}

} // namespace
