/*
 * Checks SplashScreen, a frameless window of fixed size, 404 by 212. It shows a JPEG named
 * splash40.jpg above a progress bar, or an error message when no picture can be loaded. The
 * picture is found beside the program, or for an installed layout in share/vellumbox next to the
 * program's bin folder. The static wanted() reads the SplashScreen4 setting to decide whether a
 * splash is shown at all.
 */
#include "app/SplashScreen.h"
#include "platform/sim/SimSettingsKey.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb;

// With no picture, the window keeps its fixed size and shows the error text in place of the image.
TEST(SplashScreenTest, MissingPictureShowsTheErrorTextAtFixedSize) {
    QTemporaryDir programDir;
    SplashScreen splash(programDir.path());
    EXPECT_EQ(splash.size(), QSize(404, 212));
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(splash.hasPicture());
    EXPECT_EQ(splash.message(), QStringLiteral("Error loading splash image"));
}

// The picture is shorter than the window, and the window stays 404 by 212 with the bar spanning
// its full width along the bottom.
TEST(SplashScreenTest, JpegPictureIsShownAboveTheBar) {
    QTemporaryDir programDir;
    QImage image(404, 190, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    ASSERT_TRUE(image.save(programDir.filePath(QStringLiteral("splash40.jpg")), "JPEG"));

    SplashScreen splash(programDir.path());
    splash.showNow();
    EXPECT_TRUE(splash.hasPicture());
    EXPECT_TRUE(splash.message().isEmpty());
    EXPECT_EQ(splash.size(), QSize(404, 212));

    auto *bar = splash.findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry().bottom(), splash.rect().bottom()); // along the bottom edge
    EXPECT_EQ(bar->width(), splash.width());
    // Each value given to setProgress is read back unchanged, up to the full 100.
    for (int step : {10, 90, 100}) {
        splash.setProgress(step);
        EXPECT_EQ(splash.progress(), step);
    }
}

// An installed program sits in prefix/bin, and its picture is found in prefix/share/vellumbox
// rather than beside it.
TEST(SplashScreenTest, InstalledProgramFindsThePictureInItsDataFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("share/vellumbox")));
    QImage image(404, 196, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(
        image.save(prefix.filePath(QStringLiteral("share/vellumbox/splash40.jpg")), "JPEG"));

    SplashScreen splash(prefix.filePath(QStringLiteral("bin")));
    EXPECT_TRUE(splash.hasPicture());
}

// A file with the right name but no decodable JPEG content is handled exactly like a missing one.
TEST(SplashScreenTest, FileThatIsNotAJpegCountsAsMissing) {
    QTemporaryDir programDir;
    QFile junk(programDir.filePath(QStringLiteral("splash40.jpg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();

    SplashScreen splash(programDir.path());
    EXPECT_FALSE(splash.hasPicture());
    EXPECT_EQ(splash.message(), QStringLiteral("Error loading splash image"));
}

// A missing value keeps the splash on, as do lower-case n, other words and a padded N. Only the
// exact value N turns it off.
TEST(SplashScreenTest, OnlyTheValueNSuppressesTheSplash) {
    SimSettingsKey key;
    EXPECT_TRUE(SplashScreen::wanted(key)); // missing value
    for (const char16_t *value : {u"Y", u"n", u"No", u"", u" N"}) {
        key.setValue(QStringLiteral("SplashScreen4"), QString::fromUtf16(value));
        EXPECT_TRUE(SplashScreen::wanted(key)) << QString::fromUtf16(value).toStdString();
    }
    key.setValue(QStringLiteral("SplashScreen4"), QStringLiteral("N"));
    EXPECT_FALSE(SplashScreen::wanted(key));
}
