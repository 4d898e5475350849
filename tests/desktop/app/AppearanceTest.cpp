// How the program looks on the desktop: with the desktop's dark colour
// scheme (chosen as a user of a non-KDE desktop does, through the qt6ct
// platform theme) and at twice the scale (QT_SCALE_FACTOR=2). Screenshots of
// the main window are saved for people to look at (VB_SCREENSHOT_DIR) and
// checked here: a dark scheme darkens the whole window with its text still
// readable, and at 2x the window is the 1x window drawn twice as large.

#include "ProgramSession.h"
#include "store/ClipStore.h"
#include "support/TestPaths.h"
#include "ui/ReadableColor.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <map>

namespace vb::test {
namespace {

using namespace Qt::StringLiterals;

double luminance(QRgb rgb) {
    return contrastRatio(QColor(rgb), Qt::black) * 0.05 - 0.05;
}

// The colour most pixels have: the background of a window of lists and text.
QRgb commonestColour(const QImage &image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            ++counts[image.pixel(x, y) & 0xffffff];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->first;
}

double shareOfPixels(const QImage &image, auto condition) {
    qint64 matching = 0, all = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2, ++all)
            matching += condition(image.pixel(x, y)) ? 1 : 0;
    return double(matching) / double(all);
}

// The best contrast any pixel has with `background`: the text a reader sees.
double bestContrast(const QImage &image, QRgb background) {
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrastRatio(QColor(image.pixel(x, y)), QColor(background)));
    return best;
}

class Appearance : public ::testing::Test {
protected:
    // Starts the program with `extra` in its environment, fills its list
    // with a few copies and grabs its main window as the screen shows it.
    QImage runAndGrab(const QProcessEnvironment &extra, const QString &name) {
        ProgramHome home;
        EXPECT_TRUE(home.isValid());
        QProcessEnvironment environment = home.environment();
        for (const QString &key : extra.keys())
            environment.insert(key, extra.value(key));
        if (!extra.contains(u"QT_QPA_PLATFORMTHEME"_s))
            environment.remove(u"QT_QPA_PLATFORMTHEME"_s);
        writeDarkScheme(home);

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VB_PROGRAM));
        QImage shot;
        QProcess terminal;
        ClipboardOwners owners;
        if (pollUntil([] { return !visibleMainWindow().isEmpty(); }) &&
            !startSourceTerminal(terminal).isEmpty()) {
            // A page copied from a browser: a row with an address in the
            // link colour.
            const auto offer = [](const QString &target, const QString &file) -> QString {
                return target + u'=' + fixturePath(u"clipboard/chromium/"_s + file);
            };
            owners.copyTargets({offer(u"text/html"_s, u"text_html.bin"_s),
                                offer(u"chromium/x-source-url"_s, u"chromium_x-source-url.bin"_s),
                                offer(u"UTF8_STRING"_s, u"UTF8_STRING.bin"_s)});
            EXPECT_TRUE(pollUntil([&] { return hasClip(home, u"Heading One"_s); }));
            // The same rows in every run, so runs can be compared.
            for (const char *text : {"First copied line of text",
                                     "Second copy, a little longer than the first", "Third"}) {
                owners.copyText(text);
                EXPECT_TRUE(pollUntil([&] { return hasClip(home, QString::fromUtf8(text)); }))
                    << text;
            }
            stopProcess(terminal);
            const QString window = visibleMainWindow();
            runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
            QThread::msleep(800); // the window repaints in front
            shot = grabWindow(window);
        }
        stopProcess(program);
        if (!shot.isNull())
            shot.save(QStringLiteral(VB_SCREENSHOT_DIR "/") + name + u".png"_s);
        return shot;
    }

    // A dark colour scheme as qt6ct keeps it: the scheme qt6ct ships, and
    // Qt's own Fusion style, which draws with the palette.
    static void writeDarkScheme(const ProgramHome &home) {
        QDir(home.path(u"config"_s)).mkpath(u"qt6ct"_s);
        QFile file(home.path(u"config/qt6ct/qt6ct.conf"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Appearance]\n"
                   "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                   "custom_palette=true\n"
                   "style=Fusion\n");
    }

    static bool hasClip(const ProgramHome &home, const QString &name) {
        if (!QFile::exists(home.database()))
            return false;
        ClipStore store;
        store.open(home.database());
        Cursor cursor = store.query(u"SELECT Name FROM CLIPDATA"_s);
        while (cursor.step())
            if (cursor.text(0).contains(name))
                return true;
        return false;
    }

    // The window's inside (no frame) where the screen shows it, by xwininfo's
    // absolute position.
    static QImage grabWindow(const QString &window) {
        std::map<QString, int> geometry;
        for (const QString &line : runTool(u"xwininfo"_s, {u"-id"_s, window}).split(u'\n')) {
            const QString key = line.section(u':', 0, 0).trimmed();
            geometry[key] = line.section(u':', 1).trimmed().toInt();
        }
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, geometry[u"Absolute upper-left X"_s],
                         geometry[u"Absolute upper-left Y"_s], geometry[u"Width"_s],
                         geometry[u"Height"_s])
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(Appearance, FollowsADarkColourSchemeWithReadableText) {
    const QImage normal = runAndGrab({}, u"normal"_s);
    ASSERT_FALSE(normal.isNull()) << "the program's window could not be grabbed";
    QProcessEnvironment dark;
    dark.insert(u"QT_QPA_PLATFORMTHEME"_s, u"qt6ct"_s);
    const QImage shot = runAndGrab(dark, u"dark"_s);
    ASSERT_FALSE(shot.isNull()) << "the program's window could not be grabbed";

    EXPECT_GT(luminance(commonestColour(normal)), 0.5) << "the ordinary scheme is a light one";
    const QRgb background = commonestColour(shot);
    EXPECT_LT(luminance(background), 0.1) << "the window does not follow the dark scheme";
    // Nothing keeps a light background of its own: no more than stray
    // highlights are near white.
    EXPECT_LT(shareOfPixels(shot, [](QRgb rgb) { return luminance(rgb) > 0.8; }), 0.03);
    EXPECT_GT(bestContrast(shot, background), 7.0) << "no readable text on the dark background";
}

TEST_F(Appearance, AtTwiceTheScaleTheWindowIsDrawnTwiceAsLarge) {
    const QImage normal = runAndGrab({}, u"normal"_s);
    QProcessEnvironment doubled;
    doubled.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
    const QImage large = runAndGrab(doubled, u"scale2"_s);
    ASSERT_FALSE(normal.isNull());
    ASSERT_FALSE(large.isNull());
    EXPECT_NEAR(double(large.width()) / normal.width(), 2.0, 0.1);
    EXPECT_NEAR(double(large.height()) / normal.height(), 2.0, 0.1);

    // Laid out alike: shrunk back to 1x, the large window matches the normal
    // one closely (nothing cut off, moved or left at its 1x size); text drawn
    // at another size accounts for the small difference left.
    const QImage shrunk =
        large.scaled(normal.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double difference = 0;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            difference += std::abs(qGray(normal.pixel(x, y)) - qGray(shrunk.pixel(x, y)));
    difference /= double(normal.width()) * normal.height();
    EXPECT_LT(difference, 12.0) << "mean grey-level difference per pixel";
}

} // namespace
} // namespace vb::test
