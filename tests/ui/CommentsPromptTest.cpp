/*
 * Tests a modal comments dialog in two ways: how it looks when shown directly (title, stay-on-top,
 * fixed size, label wording, an empty focused memo, centred on its screen), and what the static
 * ask() returns depending on how the dialog is left. whenShown queues the simulated user action so
 * that it runs inside the modal loop that ask() starts. For that reason each whenShown call must
 * come before the ask() it drives.
 */
#include "ui/CommentsPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs `action` on the dialog once the modal loop has shown it.
void whenShown(const std::function<void(CommentsPrompt &)> &action) {
    // A zero-delay timer fires only once an event loop runs, which here is the modal loop inside
    // ask(). Calling ask() first would block with nothing queued to end it.
    QTimer::singleShot(0, [action] {
        auto *dialog = qobject_cast<CommentsPrompt *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

TEST(CommentsPrompt, LooksAsDescribed) {
    CommentsPrompt dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), u"Vellumbox Comments"_s);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Equal minimum and maximum sizes means the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_NE(dialog.findChild<QLabel *>()->text().indexOf(u"prompt for comments"_s), -1);
    EXPECT_TRUE(dialog.memo()->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), dialog.memo());
    const QRect screen = dialog.screen()->geometry();
    // A one-pixel tolerance allows for rounding when an odd frame or screen size is centred.
    EXPECT_LE(std::abs(dialog.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(dialog.frameGeometry().center().y() - screen.center().y()), 1);
}

TEST(CommentsPrompt, OnlyOkKeepsTheText) {
    const struct {
        const char *what;
        bool ok;
        std::optional<QString> expected;
    } cases[] = {
        {"OK", true, u"first line\nsecond ü"_s},
        {"close box", false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Capturing c by reference is fine, because ask() runs this lambda and returns before the
        // loop moves on to the next case.
        whenShown([&c](CommentsPrompt &dialog) {
            dialog.memo()->setPlainText(u"first line\nsecond ü"_s);
            if (c.ok)
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            else
                dialog.close();
        });
        // Only OK yields the text, including the line break and non-ASCII letter; closing yields
        // nullopt, not an empty string.
        EXPECT_EQ(CommentsPrompt::ask(), c.expected);
    }
    // Return in the memo is a line break, not OK.
    whenShown([](CommentsPrompt &dialog) {
        QTest::keyClicks(dialog.memo(), u"typed"_s);
        QTest::keyClick(dialog.memo(), Qt::Key_Return);
        QTest::keyClicks(dialog.memo(), u"more"_s);
        dialog.okButton()->click();
    });
    // The result proves Return neither accepted the dialog early nor was dropped from the text.
    EXPECT_EQ(CommentsPrompt::ask(), std::optional<QString>(u"typed\nmore"_s));
}

} // namespace
