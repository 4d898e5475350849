// Screen capture by the program on a desktop two monitors wide (one X
// screen of 2048 x 768, run-with-xvfb.sh with VB_XVFB_SCREEN; the root
// window the grab reads spans every monitor the same way): the commands
// are pressed on the keyboard with xdotool, areas are dragged with the
// mouse, and the stored clips are read from the database. A window of the
// test's own, across the border between the monitors, shows a pattern no
// two pixels of which agree, so a shifted or mirrored picture shows.

#include "ProgramSession.h"
#include "store/ClipStore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMonitorWidth = 1024;
constexpr int kMonitorHeight = 768;
// Across the monitors' border, below where the main window opens.
const QRect kPatternArea(kMonitorWidth - 200, 500, 400, 200);

QImage pattern() {
    QImage image(kPatternArea.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y, (x / 256) * 128 + (x + 3 * y) % 128));
    }
    return image;
}

// The pattern in a borderless window the window manager leaves alone, so it
// sits exactly where it is put.
class PatternWindow final : public QRasterWindow {
public:
    PatternWindow()
        : m_image(pattern()) {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        setGeometry(kPatternArea);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

// Polls like pollUntil, keeping the test's own window painted meanwhile.
template <typename Condition> bool pollPainting(Condition condition, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        if (condition())
            return true;
        QThread::msleep(20);
    }
    return condition();
}

// Runs an X client while the test's window keeps painting.
QString runPainting(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    pollPainting([&] { return process.state() == QProcess::NotRunning; }, 10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

struct StoredPicture {
    QString name;
    QString type;
    QImage image;
};

class ScreenCaptureOnTwoMonitors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        home.launch(program);
        ASSERT_TRUE(pollPainting([&] { return !(window = visibleMainWindow()).isEmpty(); }))
            << "no main window";
        patternWindow.show();
        // Painted, and drawn by the server, before anything is grabbed.
        pollPainting([] { return false; }, 500);
    }

    void TearDown() override { stopProcess(program); }

    void activateMainWindow() {
        runPainting(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
        pollPainting([&] { return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == window; });
    }

    void press(const QString &keys) {
        activateMainWindow();
        runPainting(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, keys});
    }

    int bitmapClips() {
        ClipStore store;
        store.open(home.database());
        Cursor cursor = store.query(u"SELECT COUNT(*) FROM CLIPDATA WHERE Type='Bitmap'"_s);
        return cursor.step() ? int(cursor.int64(0)) : -1;
    }

    // The newest clip.
    StoredPicture newestClip() {
        ClipStore store;
        store.open(home.database());
        Cursor cursor =
            store.query(u"SELECT ROWID, Name, Type FROM CLIPDATA ORDER BY ROWID DESC LIMIT 1"_s);
        if (!cursor.step())
            return {};
        StoredPicture clip{cursor.text(1), cursor.text(2), {}};
        clip.image = QImage::fromData(store.readPayload(cursor.int64(0)), "BMP")
                         .convertToFormat(QImage::Format_RGB32);
        return clip;
    }

    bool waitForBitmapClips(int count) {
        return pollPainting([&] { return bitmapClips() == count; });
    }

    ProgramHome home;
    QProcess program;
    QString window;
    PatternWindow patternWindow;
};

TEST_F(ScreenCaptureOnTwoMonitors, TheWholeScreenIsOnePictureAsWideAsBothMonitors) {
    const QSize virtualSize = QGuiApplication::primaryScreen()->virtualSize();
    ASSERT_EQ(virtualSize, QSize(2 * kMonitorWidth, kMonitorHeight))
        << "the display is not two monitors wide";
    press(u"shift+F12"_s);
    ASSERT_TRUE(waitForBitmapClips(1)) << "no picture clip was stored";
    const StoredPicture clip = newestClip();
    EXPECT_EQ(clip.type, u"Bitmap"_s);
    // Named by the capture as any copied picture is.
    EXPECT_EQ(clip.name, u"Image 2048 x 768"_s);
    ASSERT_EQ(clip.image.size(), QSize(2 * kMonitorWidth, kMonitorHeight));
    EXPECT_EQ(clip.image.copy(kPatternArea), pattern());
    // The main window is back afterwards.
    EXPECT_TRUE(pollPainting([&] { return !visibleMainWindow().isEmpty(); }));
}

TEST_F(ScreenCaptureOnTwoMonitors, AnAreaDraggedInEachDirectionGivesTheSamePixels) {
    // Inside the pattern, across the monitors' border.
    const QRect area(QPoint(kMonitorWidth - 120, 540), QSize(230, 110));
    const QImage expected = pattern().copy(area.translated(-kPatternArea.topLeft()));
    const QPoint topLeft = area.topLeft();
    const QPoint bottomRight = topLeft + QPoint(area.width(), area.height());
    const QPoint topRight(bottomRight.x(), topLeft.y());
    const QPoint bottomLeft(topLeft.x(), bottomRight.y());
    const std::pair<QPoint, QPoint> drags[] = {{topLeft, bottomRight},
                                               {bottomRight, topLeft},
                                               {topRight, bottomLeft},
                                               {bottomLeft, topRight}};
    int stored = 0;
    for (const auto &[from, to] : drags) {
        SCOPED_TRACE(testing::Message() << "from " << from.x() << "," << from.y() << " to "
                                        << to.x() << "," << to.y());
        press(u"ctrl+shift+F12"_s);
        ASSERT_TRUE(pollPainting([] {
            return !visibleWindow(u"^Vellumbox Capture Area$"_s).isEmpty();
        })) << "the area window did not open";
        const QPoint middle = (from + to) / 2;
        runPainting(u"xdotool"_s,
                    {u"mousemove"_s, QString::number(from.x()), QString::number(from.y()),
                     u"mousedown"_s, u"1"_s, u"mousemove"_s, QString::number(middle.x()),
                     QString::number(middle.y()), u"mousemove"_s, QString::number(to.x()),
                     QString::number(to.y()), u"mouseup"_s, u"1"_s});
        ASSERT_TRUE(waitForBitmapClips(++stored)) << "no picture clip was stored";
        const StoredPicture clip = newestClip();
        EXPECT_EQ(clip.type, u"Bitmap"_s);
        EXPECT_EQ(clip.name, u"Image 230 x 110"_s);
        EXPECT_EQ(clip.image, expected);
        ASSERT_TRUE(pollPainting([&] { return !visibleMainWindow().isEmpty(); }))
            << "the main window did not come back";
    }

    // A click without a drag ends the selection and stores nothing.
    press(u"ctrl+shift+F12"_s);
    ASSERT_TRUE(
        pollPainting([] { return !visibleWindow(u"^Vellumbox Capture Area$"_s).isEmpty(); }));
    runPainting(u"xdotool"_s, {u"mousemove"_s, u"300"_s, u"300"_s, u"click"_s, u"1"_s});
    ASSERT_TRUE(pollPainting([] {
        return visibleWindow(u"^Vellumbox Capture Area$"_s).isEmpty() &&
               !visibleMainWindow().isEmpty();
    }));
    pollPainting([] { return false; }, 1500);
    EXPECT_EQ(bitmapClips(), stored);
}

} // namespace
