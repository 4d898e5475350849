// The main window as the screen shows it: a picture copied from a terminal
// appears, once the window is brought forward, as the list's new first row
// and in the viewer. Checked on the pixels of the real screen (the test is a
// Qt program on the same display and grabs the program's window).

#include "ProgramSession.h"
#include "store/ClipStore.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A colour no style paints a window with, and the picture's size (small
// enough to be shown whole at its natural size in a new window's viewer).
constexpr QRgb kMarker = qRgb(0xD6, 0x20, 0xAB);
constexpr int kPictureWidth = 120;
constexpr int kPictureHeight = 90;

bool isMarker(QRgb pixel) {
    return qAbs(qRed(pixel) - qRed(kMarker)) <= 3 && qAbs(qGreen(pixel) - qGreen(kMarker)) <= 3 &&
           qAbs(qBlue(pixel) - qBlue(kMarker)) <= 3;
}

// The program's window as it is on the screen now (client area, 32-bit).
QImage grab(const QString &window) {
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->grabWindow(window.toULongLong()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the marker's pixels, when they fill it: the picture
// as drawn.
std::optional<QRect> markerBox(const QImage &image) {
    QRect box;
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (isMarker(line[x])) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
        }
    }
    if (box.isEmpty() || count != qint64(box.width()) * box.height())
        return std::nullopt;
    return box;
}

// Runs of scanlines above `limit` that differ between two grabs of one
// size within columns [left, right], top to bottom ([top, bottom) each).
struct Band {
    int top = 0;
    int bottom = 0;
};
std::vector<Band> changedBands(const QImage &before, const QImage &after, int left, int right,
                               int limit) {
    std::vector<Band> bands;
    for (int y = 0; y < limit; ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        bool changed = false;
        for (int x = left; x <= right && !changed; ++x)
            changed = a[x] != b[x];
        if (!changed)
            continue;
        if (!bands.empty() && bands.back().bottom == y)
            bands.back().bottom = y + 1;
        else
            bands.push_back({y, y + 1});
    }
    return bands;
}

// A grab that three grabs in a row, some 150 ms apart, agree on: the window
// has finished painting. Null when it never settles within the poll's time.
QImage settledGrab(const QString &window) {
    QImage last;
    int agreeing = 0;
    pollUntil([&] {
        const QImage now = grab(window);
        agreeing = !now.isNull() && now == last ? agreeing + 1 : 0;
        last = now;
        if (agreeing >= 2)
            return true;
        QThread::msleep(150);
        return false;
    });
    return agreeing >= 2 ? last : QImage();
}

bool isActive(const QString &window) {
    return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == window;
}

class ScreenshotOfTheMainWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid() && files.isValid()); }

    void TearDown() override {
        stopProcess(terminal);
        stopProcess(program);
    }

    // Saves a grab in the temporary folder for a failure report; its path.
    std::string keep(const QImage &image, const QString &name) {
        const QString path = QDir::temp().filePath(u"vellumbox-screenshot-%1-%2.png"_s.arg(
            QString::number(QCoreApplication::applicationPid()), name));
        image.save(path, "PNG");
        return path.toStdString();
    }

    bool hasPictureClip() {
        ClipStore store;
        store.open(home.database());
        Cursor cursor = store.query(u"SELECT COUNT(*) FROM CLIPDATA WHERE Type='Bitmap'"_s);
        return cursor.step() && cursor.int64(0) == 1;
    }

    ProgramHome home;
    QTemporaryDir files;
    QProcess program;
    QProcess terminal;
    ClipboardOwners owners;
};

TEST_F(ScreenshotOfTheMainWindow, ACopiedPictureIsDrawnAsTheFirstRowAndInTheViewer) {
    // A first start makes the data and the welcome clip; with that clip
    // removed, the second start lists nothing, so any row drawn later is
    // the new clip's.
    home.launch(program);
    ASSERT_TRUE(pollUntil([&] { return !visibleMainWindow().isEmpty(); })) << "no main window";
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end on SIGTERM";
    {
        ClipStore store;
        store.open(home.database());
        store.execute(u"DELETE FROM BLOBS"_s);
        store.execute(u"DELETE FROM CLIPDATA"_s);
    }
    home.launch(program);
    QString window;
    ASSERT_TRUE(pollUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }))
        << "no main window";
    // The window with its empty list, in front, once its first activation
    // has run; the pointer kept off it, so nothing is hovered.
    ASSERT_TRUE(pollUntil([&] { return isActive(window); })) << "the main window is not active";
    const QSize screen = QGuiApplication::primaryScreen()->size();
    runTool(u"xdotool"_s, {u"mousemove"_s, QString::number(screen.width() - 1),
                           QString::number(screen.height() - 1)});
    const QImage before = settledGrab(window);
    ASSERT_FALSE(before.isNull()) << "the window could not be grabbed, or never settled";
    ASSERT_FALSE(markerBox(before)) << keep(before, u"before"_s);

    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(kMarker);
    const QString png = files.filePath(u"marker.png"_s);
    ASSERT_TRUE(picture.save(png, "PNG"));
    ASSERT_FALSE(startSourceTerminal(terminal).isEmpty())
        << "the source window did not come to the front";
    ASSERT_TRUE(owners.copyWithXclip({u"-t"_s, u"image/png"_s, u"-i"_s, png}, {}));
    ASSERT_TRUE(pollUntil([&] { return hasPictureClip(); })) << "the picture was not stored";

    runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
    ASSERT_TRUE(pollUntil([&] { return isActive(window); }))
        << "the main window did not come forward";

    // The viewer draws the picture whole, at its natural size.
    QImage after;
    std::optional<QRect> box;
    ASSERT_TRUE(pollUntil([&] {
        after = grab(window);
        box = markerBox(after);
        return box && box->size() == QSize(kPictureWidth, kPictureHeight);
    })) << "the picture is not drawn whole; screenshot: "
        << keep(after, u"after"_s);
    after = settledGrab(window);
    ASSERT_FALSE(after.isNull()) << "the window never settled";
    ASSERT_EQ(after.size(), before.size()) << "the window changed size";
    ASSERT_EQ(markerBox(after), box);

    // Above the viewer, in the Name column (the picture's left edge is the
    // viewer's, and so the list's), compare with the empty window. Walking
    // up from the picture: the viewer's own changes (its editor toolbar went
    // away) reach down to the picture; then come unchanged lines (the tab
    // bar, the splitter, the list's empty part); then the one row the list
    // holds; then the list's unchanged header. Above the header only the
    // main toolbar may change (its clip buttons follow the selection).
    const int left = box->left() + 2;
    const int right = qMin(after.width() - 1, box->left() + 180);
    const std::vector<Band> bands = changedBands(before, after, left, right, box->top());
    // Failure messages are built only on failure, so only then are files kept.
    auto shots = [&] {
        return "; screenshots: " + keep(before, u"before"_s) + ", " + keep(after, u"after"_s);
    };
    int index = static_cast<int>(bands.size()) - 1;
    int below = box->top();
    while (index >= 0 && below - bands[static_cast<size_t>(index)].bottom < 20)
        below = bands[static_cast<size_t>(index--)].top;
    ASSERT_GE(index, 0) << "no changed band above the viewer's" << shots();
    const Band row = bands[static_cast<size_t>(index)];
    if (index > 0) {
        const Band above = bands[static_cast<size_t>(index - 1)];
        EXPECT_GE(row.top - above.bottom, 12)
            << "a second change in the list, at " << above.top << shots();
    }
    EXPECT_GE(row.bottom - row.top, 10) << "row at " << row.top << shots();
    EXPECT_LE(row.bottom - row.top, 40) << "row at " << row.top << shots();

    // The row is drawn with its name: its lines are not one flat colour (a
    // selected row without text would be).
    const QRgb fill = after.pixel(left, row.top);
    bool text = false;
    for (int y = row.top; y < row.bottom && !text; ++y)
        for (int x = left; x <= right && !text; ++x)
            text = after.pixel(x, y) != fill;
    EXPECT_TRUE(text) << "the first row's name cell is one flat colour" << shots();
}

} // namespace
