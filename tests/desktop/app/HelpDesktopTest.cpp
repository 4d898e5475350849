// The help in the running program: F1 in the main window and in Category
// Properties, and Help > Contents, pressed on the keyboard with xdotool,
// bring up the help window at the right page (its title names the page).

#include "ProgramSession.h"

#include <gtest/gtest.h>

using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class HelpInTheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        home.launch(program);
        ASSERT_TRUE(pollUntil([&] { return !(mainWindow = visibleMainWindow()).isEmpty(); }))
            << "no main window";
    }

    void TearDown() override { stopProcess(program); }

    // Brings `window` to the front and presses the keys there.
    void pressIn(const QString &window, const QString &keys) {
        runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
        pollUntil([&] { return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == window; });
        runTool(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, keys});
    }

    // The help window showing the page of that title, once it is there.
    QString waitForHelpPage(const QString &pageTitle) {
        QString window;
        pollUntil([&] {
            return !(window = visibleWindow(u"^Vellumbox Help - "_s + pageTitle + u'$')).isEmpty();
        });
        return window;
    }

    ProgramHome home;
    QProcess program;
    QString mainWindow;
};

TEST_F(HelpInTheProgram, F1InTheMainWindowOpensTheMainWindowPage) {
    pressIn(mainWindow, u"F1"_s);
    EXPECT_FALSE(waitForHelpPage(u"The main window"_s).isEmpty());
}

TEST_F(HelpInTheProgram, F1InCategoryPropertiesOpensItsPageOverTheDialog) {
    // Start-up lists the default category with its node selected.
    pressIn(mainWindow, u"alt+c"_s);
    runTool(u"xdotool"_s, {u"key"_s, u"p"_s});
    QString dialog;
    ASSERT_TRUE(pollUntil([&] {
        return !(dialog = visibleWindow(u"^Category Properties$"_s)).isEmpty();
    })) << "Category Properties did not open";
    pressIn(dialog, u"F1"_s);
    const QString help = waitForHelpPage(u"Category Properties"_s);
    ASSERT_FALSE(help.isEmpty());
    // The modal dialog, still open, does not block the help window: its
    // Contents key works.
    pressIn(help, u"alt+Home"_s);
    EXPECT_FALSE(waitForHelpPage(u"Contents"_s).isEmpty());
    EXPECT_FALSE(visibleWindow(u"^Category Properties$"_s).isEmpty());
}

TEST_F(HelpInTheProgram, HelpContentsOpensTheContents) {
    pressIn(mainWindow, u"alt+h"_s);
    runTool(u"xdotool"_s, {u"key"_s, u"c"_s});
    EXPECT_FALSE(waitForHelpPage(u"Contents"_s).isEmpty());
}

} // namespace
