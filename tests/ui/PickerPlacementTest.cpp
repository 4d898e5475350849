/*
 * Checks placePicker and placePreview, the geometry functions behind the picker and its preview,
 * against tables of cases. Each function takes a size, an anchor point or the picker's rectangle,
 * and a work area, and returns a top-left point.
 */
#include "ui/PickerPlacement.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// The same size the caret cases in PastePickerTest expect in their clamped positions.
constexpr QSize kPicker(187, 76);

} // namespace

// The picker opens with its top-left corner at the caret and ends fully
// inside the work area, whichever edge the panel is on.
TEST(PickerPlacement, PickerStartsAtTheAnchorAndEndsInsideTheWorkArea) {
    struct Case {
        const char *name;
        QRect workArea;
        QPoint anchor;
        QPoint topLeft;
    };
    // For "one pixel too low": an anchor at y = 965 gives a bottom edge at 965 + 76 = 1041, past
    // 1040, so the picker is raised to 964. The x of 300 stays unchanged.
    const Case cases[] = {
        {"room everywhere", QRect(0, 0, 1920, 1040), QPoint(500, 400), QPoint(500, 400)},
        {"bottom-right corner, taskbar at the bottom", QRect(0, 0, 1920, 1040), QPoint(1900, 1030),
         QPoint(1920 - 187, 1040 - 76)},
        {"just fits above the taskbar", QRect(0, 0, 1920, 1040), QPoint(300, 1040 - 76),
         QPoint(300, 1040 - 76)},
        {"one pixel too low", QRect(0, 0, 1920, 1040), QPoint(300, 1040 - 75),
         QPoint(300, 1040 - 76)},
        {"taskbar at the right", QRect(0, 0, 1860, 1080), QPoint(1850, 500),
         QPoint(1860 - 187, 500)},
        {"taskbar at the left, anchor over it", QRect(60, 0, 1860, 1080), QPoint(10, 300),
         QPoint(60, 300)},
        {"taskbar at the top, anchor over it", QRect(0, 40, 1920, 1040), QPoint(500, 10),
         QPoint(500, 40)},
        {"second screen, taskbar at the bottom", QRect(1920, 0, 1280, 984), QPoint(3190, 1000),
         QPoint(1920 + 1280 - 187, 984 - 76)},
        {"area smaller than the picker keeps the top-left in view", QRect(0, 0, 100, 50),
         QPoint(90, 40), QPoint(0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint topLeft = placePicker(kPicker, c.anchor, c.workArea);
        EXPECT_EQ(topLeft, c.topLeft);
        // Containment is checked only when the picker fits the area. The last case instead pins
        // the top-left to the area's corner.
        if (c.workArea.width() >= kPicker.width() && c.workArea.height() >= kPicker.height()) {
            EXPECT_TRUE(c.workArea.contains(QRect(topLeft, kPicker)));
        }
    }
}

TEST(PickerPlacement, PreviewGoesBesideThePickerOnTheSideWithRoom) {
    const QSize preview(320, 240);
    const QRect screen(0, 0, 1920, 1040);
    struct Case {
        const char *name;
        QRect workArea;
        QPoint picker;
        QPoint topLeft;
    };
    // A gap of 2 pixels separates preview and picker: 100 + 187 + 2 = 289 on the right, or 1733 -
    // 2 - 320 = 1411 on the left. Raised: 964 + 240 passes 1040, so y becomes 800. In the 500-wide
    // area the right side is roomier (163 against 150), and the preview is pulled back to x = 500
    // - 320 = 180.
    const Case cases[] = {
        {"right of the picker", screen, QPoint(100, 100), QPoint(100 + 187 + 2, 100)},
        {"left when the right has no room", screen, QPoint(1733, 500), QPoint(1733 - 2 - 320, 500)},
        {"raised to stay above the taskbar", screen, QPoint(100, 964),
         QPoint(100 + 187 + 2, 1040 - 240)},
        {"no room either side: the roomier side, inside the area", QRect(0, 0, 500, 600),
         QPoint(150, 0), QPoint(500 - 320, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect picker(c.picker, QSize(187, 76));
        const QPoint topLeft = placePreview(preview, picker, c.workArea);
        EXPECT_EQ(topLeft, c.topLeft);
        EXPECT_TRUE(c.workArea.contains(QRect(topLeft, preview)));
    }
}
