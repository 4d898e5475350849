/*
 * Checks small pieces of the window and About box with no main window running. These are how
 * fitImage scales a picture into an area, how WindowLayout reads and writes its keys through a
 * SettingsStore, how MemoryStatus parses meminfo text, and how AboutDialog grows when system info
 * is shown. Each test builds what it needs and shares no state with the others. The layout test
 * alone uses a temporary store.
 */
#include "platform/MemoryStatus.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/AboutDialog.h"
#include "ui/ImageFit.h"
#include "ui/WindowLayout.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each expected origin equals (area − 5 − size) / 2 with the fraction dropped toward zero, e.g.
// (300 − 5 − 100) / 2 = 97 and (20 − 5 − 50) / 2 = −17.
TEST(ImageFit, ShrinksByWholePercentsAndCentres) {
    struct Case {
        QSize picture;
        QSize area;
        QRect expected;
    };
    // At 99 percent, 291 and 190 become 288.09 and 188.1, kept as 288 and 188. At 10 percent, 1000
    // becomes 100, which is 110 less 10.
    const Case cases[] = {
        // Fits already: natural size, centred with 5 pixels held back.
        {{100, 50}, {300, 200}, {QPoint(97, 72), QSize(100, 50)}},
        // Exactly 10 pixels inside on both axes still fits.
        {{290, 190}, {300, 200}, {QPoint(2, 2), QSize(290, 190)}},
        // One pixel more: 99 percent, fractions dropped.
        {{291, 190}, {300, 200}, {QPoint(3, 3), QSize(288, 188)}},
        // Height decides: 1000 tall into 110 needs 10 percent.
        {{200, 1000}, {400, 110}, {QPoint(187, 2), QSize(20, 100)}},
        // Nothing fits: stops at 1 percent instead of looping, may hang over.
        {{5000, 5000}, {20, 20}, {QPoint(-17, -17), QSize(50, 50)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitImage(c.picture, c.area), c.expected)
            << c.picture.width() << "x" << c.picture.height();
}

TEST(WindowLayout, MissingKeysTakeDefaultsAndNonNumbersFail) {
    test::TempStore temp;
    SettingsStore settings(temp.store);
    // An empty store gives no position and a 640 × 480 size.
    WindowLayout layout = WindowLayout::read(settings);
    EXPECT_FALSE(layout.top.has_value());
    EXPECT_FALSE(layout.left.has_value());
    EXPECT_EQ(layout.width, 640);
    EXPECT_EQ(layout.height, 480);

    // A negative position, a far-off position and a zero column width all survive a write and read
    // unchanged.
    layout.top = -12;
    layout.left = 3000;
    layout.columns[6] = 0;
    layout.write(settings);
    const WindowLayout back = WindowLayout::read(settings);
    EXPECT_EQ(back.top, -12);
    EXPECT_EQ(back.left, 3000);
    EXPECT_EQ(back.columns[6], 0);

    // A value in exponent notation makes read throw a StoreError that names the value.
    settings.set(u"Col3"_s, u"1e3"_s);
    try {
        WindowLayout::read(settings);
        FAIL() << "a non-number was accepted";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.message(), u"'1e3' is not a valid integer value"_s);
    }
}

TEST(MemoryStatus, ReadsMeminfo) {
    const QByteArray text = "MemTotal:       16318412 kB\n"
                            "MemFree:          400000 kB\n"
                            "MemAvailable:    8000000 kB\n"
                            "SwapTotal:       2097148 kB\n"
                            "SwapFree:        2097000 kB\n";
    const std::optional<MemoryStatus> status = MemoryStatus::fromMeminfo(text);
    ASSERT_TRUE(status);
    // Values in kB are multiplied by 1024.
    EXPECT_EQ(status->physicalTotal, 16318412LL * 1024);
    EXPECT_EQ(status->physicalAvailable, 8000000LL * 1024);
    EXPECT_EQ(status->pageFileAvailable, 2097000LL * 1024);
    // Used memory is total less available: 16318412 − 8000000 = 8318412.
    EXPECT_EQ(AboutDialog::usageText(status->physicalTotal, status->physicalAvailable),
              u"8318412K / 16318412K"_s);
    // Old kernels: no MemAvailable, free memory stands in; no swap lines.
    const auto old = MemoryStatus::fromMeminfo("MemTotal: 1000 kB\nMemFree: 250 kB\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->physicalAvailable, 250 * 1024);
    EXPECT_EQ(old->pageFileTotal, 0);
    // Text with no usable lines gives no status at all.
    EXPECT_FALSE(MemoryStatus::fromMeminfo("garbage\n:::\n"));
}

TEST(AboutDialog, SystemInfoGrowsTheBoxAndShowsTheFacts) {
    AboutFacts facts;
    facts.startCount = 42;
    facts.copyCount = 7;
    AboutDialog about(facts);
    // Showing system info grows the box by 108 pixels (315 to 423) and moves OK down by 112 (252
    // to 364). Toggling back restores both.
    EXPECT_EQ(about.height(), 315);
    EXPECT_FALSE(about.systemInfoShown());
    auto *ok = about.findChild<QPushButton *>(u"okButton"_s);
    EXPECT_EQ(ok->y(), 252);
    about.toggleSystemInfo();
    EXPECT_EQ(about.height(), 423);
    EXPECT_EQ(ok->y(), 364);
    EXPECT_TRUE(about.systemInfoShown());
    EXPECT_EQ(about.findChild<QGroupBox *>(u"systemInfoGroup"_s)->title(), u"System Info : "_s);
    EXPECT_EQ(about.findChild<QLabel *>(u"startCountLabel"_s)->text(), u"42"_s);
    EXPECT_EQ(about.findChild<QLabel *>(u"copiesLabel"_s)->text(), u"7"_s);
    EXPECT_EQ(about.findChild<QLabel *>(u"browserVersionLabel"_s)->text(), u"None, or < 4"_s);
    about.toggleSystemInfo();
    EXPECT_EQ(about.height(), 315);
    EXPECT_EQ(ok->y(), 252);
}

} // namespace
