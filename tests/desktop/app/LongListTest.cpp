// A category of 100,000 clips, handled the way a user does with the keyboard
// and the mouse: the list scrolled to its end, every clip selected and
// deleted to the Trash, the Trash opened and emptied. The window must keep
// answering: after each step a _NET_WM_PING is sent and must come back
// within generous bounds (the steps' own speed is measured by the clip list
// benchmark, not here). The database is checked once the program has ended.

#include "ProgramSession.h"
#include "WindowPing.h"
#include "store/ClipStore.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using namespace std::chrono_literals;

constexpr qint64 kClips = 100000;

qint64 scalar(ClipStore &store, const QString &sql, const SqlParams &params = {}) {
    Cursor cursor = store.query(sql, params);
    return cursor.step() ? cursor.int64(0) : -1;
}

void press(const QString &keys) {
    runTool(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, keys});
}

// A click at a point of the main window (client coordinates).
void clickAt(const QString &window, int x, int y) {
    runTool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, QString::number(x),
                           QString::number(y), u"click"_s, u"1"_s});
}

int visibleWindowsNamed(const QString &pattern) {
    return static_cast<int>(
        runTool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, pattern})
            .split(u'\n', Qt::SkipEmptyParts)
            .size());
}

class LongList : public ::testing::Test {
protected:
    void TearDown() override { stopProcess(program); }

    // The window answers a ping within `bound`; prints how long it took.
    void expectAnswer(const char *step, std::chrono::milliseconds bound) {
        ASSERT_TRUE(ping);
        const auto trip = ping->roundTrip(bound);
        ASSERT_TRUE(trip.has_value()) << "no answer within " << bound.count() << " ms " << step;
        std::printf("%-32s answered in %.1f ms\n", step,
                    std::chrono::duration<double, std::milli>(*trip).count());
    }

    ProgramHome home;
    QProcess program;
    std::optional<WindowPing> ping;
};

TEST_F(LongList, AHundredThousandClipsAreScrolledDeletedToTheTrashAndEmptied) {
    ASSERT_TRUE(home.isValid());
    // A first start makes the database and its categories.
    home.launch(program);
    ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
    stopProcess(program);

    qint64 category = 0;
    qint64 trash = 0;
    qint64 listed = 0;
    {
        ClipStore store;
        store.open(home.database());
        category = scalar(store, u"SELECT CAST(VALUE AS INTEGER) FROM SETTINGS WHERE "
                                 "NAME='DefCat40'"_s);
        trash = scalar(store, u"SELECT ROWID FROM CATEGORIES WHERE CatName='Trash'"_s);
        ASSERT_GT(category, 0);
        ASSERT_GT(trash, 0);
        store.execute(u"BEGIN"_s);
        store.execute(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
            "HotKeyChars, HotKeyAction) SELECT ?, 'clip ' || i, 12, "
            "'12/14/2026 2:05:09 PM', 'Editor', 'Text', '', '', '', 0 FROM n"_s,
            {kClips, category});
        store.execute(u"INSERT INTO BLOBS (ClipID, ITEM) SELECT ROWID, CAST('text of ' || Name "
                      "AS BLOB) FROM CLIPDATA WHERE CatID=?"_s,
                      {category});
        store.execute(u"COMMIT"_s);
        // With the clips the first start made.
        listed = scalar(store, u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=?"_s, {category});
        ASSERT_GE(listed, kClips);
    }

    home.launch(program);
    QString window;
    ASSERT_TRUE(pollUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }, 60000))
        << "no main window over the long list";
    ping.emplace(window.toUInt());
    ASSERT_TRUE(ping->isValid());
    expectAnswer("started", 30s);

    runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
    std::printf(
        "window: %s\n",
        qPrintable(runTool(u"xdotool"_s, {u"getwindowgeometry"_s, window}).replace(u'\n', u' ')));
    // The window's first layout: the category tree is the left 105 pixels,
    // the clip list the top of the rest, under the menu and the toolbar.
    clickAt(window, 360, 130);
    expectAnswer("a row clicked", 30s);
    press(u"End"_s);
    expectAnswer("scrolled to the end", 30s);
    press(u"ctrl+a"_s);
    expectAnswer("all selected", 30s);
    press(u"Delete"_s);
    expectAnswer("deleted to the Trash", 60s);
    // (A short read: the program is not writing now.)
    const auto inTrash = [&] {
        ClipStore store;
        store.open(home.database());
        return scalar(store, u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=?"_s, {trash});
    };
    ASSERT_TRUE(pollUntil([&] { return inTrash() == listed; }, 30000))
        << inTrash() << " clips in the Trash";

    // The Trash is the tree's last category.
    clickAt(window, 40, 130);
    press(u"End"_s);
    expectAnswer("the Trash listed", 30s);

    press(u"alt+t"_s);
    press(u"e"_s);
    ASSERT_TRUE(pollUntil([] { return visibleWindowsNamed(u"^Vellumbox$"_s) >= 2; }, 30000))
        << "Empty Trash asked nothing";
    press(u"Return"_s);
    expectAnswer("the Trash emptied", 120s);

    stopProcess(program);
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ClipStore store;
    store.open(home.database());
    EXPECT_EQ(scalar(store, u"SELECT COUNT(*) FROM CLIPDATA"_s), 0);
    EXPECT_EQ(scalar(store, u"SELECT COUNT(*) FROM BLOBS"_s), 0);
}

} // namespace
