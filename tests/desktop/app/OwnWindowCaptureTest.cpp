// A copy made by another program while the program's own window is in front
// (a script, a tool in the background, a browser extension) is that
// program's copy, and is captured: only copies the program makes itself are
// left out.

#include "ProgramSession.h"
#include "store/ClipStore.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The window title the clip named `name` was stored with; nothing while no
// such clip is stored.
std::optional<QString> storedWindow(const QString &database, const QString &name) {
    ClipStore store;
    store.open(database);
    Cursor cursor = store.query(u"SELECT Window FROM CLIPDATA WHERE Name = ?"_s, {name});
    if (!cursor.step())
        return std::nullopt;
    return cursor.text(0);
}

TEST(OwnWindowCapture, AnotherProgramsCopyIsCapturedWhileTheMainWindowIsInFront) {
    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    const auto stop = qScopeGuard([&] { stopProcess(program); });
    home.launch(program);
    QString mainWindow;
    ASSERT_TRUE(pollUntil([&] { return !(mainWindow = visibleMainWindow()).isEmpty(); }))
        << "no main window";
    runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, mainWindow});
    ASSERT_TRUE(pollUntil([&] {
        return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == mainWindow;
    })) << "the main window did not come to the front";

    ClipboardOwners owners;
    const QString text = u"copied by a script while Vellumbox is in front"_s;
    ASSERT_TRUE(owners.copyText(text.toUtf8()));
    std::optional<QString> window;
    EXPECT_TRUE(pollUntil(
        [&] { return (window = storedWindow(home.database(), text)).has_value(); }, 10000))
        << "the copy was not stored";
    EXPECT_EQ(window.value_or(QString()), u"Vellumbox"_s);
    EXPECT_EQ(runTool(u"xdotool"_s, {u"getactivewindow"_s}), mainWindow)
        << "the main window was not in front all along";
}

} // namespace
