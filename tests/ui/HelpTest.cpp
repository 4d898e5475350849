// The help: every topic and every link of the pages leads to a page that
// exists, the index and the search find pages, and F1 opens the topic of
// the window with the focus (through a modal dialog too).

#include "tests/ui/MainWindowHarness.h"
#include "ui/HelpCommands.h"
#include "ui/HelpPages.h"
#include "ui/HelpTopics.h"
#include "ui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every page and target below is resolved against the folder HelpPages::findFolder returns.
QString helpFolder() {
    return HelpPages::findFolder();
}

// Empty when the page cannot be opened, so every anchor check on it then fails.
QString readPage(const QString &page) {
    QFile file(QDir(helpFolder()).filePath(page));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Why `target` ("page.html" or "page.html#anchor", relative to the help
// folder) leads nowhere; empty when it leads to a page (and anchor) that exists.
QString brokenTarget(const QString &target) {
    // For "hotkeys.html#picker" the file is "hotkeys.html" and the anchor "picker". With no '#'
    // the anchor is empty and only the file is checked.
    const QString file = target.section(u'#', 0, 0);
    const QString anchor = target.section(u'#', 1);
    // Only files in the help folder pass, so a link to an outside web address is reported as
    // broken too.
    if (!QFileInfo(QDir(helpFolder()).filePath(file)).isFile())
        return u"no file "_s + file;
    if (anchor.isEmpty())
        return {};
    const QString html = readPage(file);
    // The anchor is found by a plain text search for name="…" or id="…" in double quotes.
    if (!html.contains(u"name=\""_s + anchor + u'"') && !html.contains(u"id=\""_s + anchor + u'"'))
        return u"no anchor "_s + anchor + u" in "_s + file;
    return {};
}

// Every href and src of a page.
QStringList linksOf(const QString &html) {
    // Compiled once; only double-quoted attribute values are captured.
    static const QRegularExpression link(uR"re((?:href|src)="([^"]*)")re"_s);
    QStringList links;
    for (auto it = link.globalMatch(html); it.hasNext();)
        links << it.next().captured(1);
    return links;
}

// There are exactly two candidates: the installed share folder beside the binary first, the source
// tree last.
TEST(HelpPagesTest, TheInstalledFolderComesBeforeTheSourceTree) {
    const QStringList folders = HelpPages::candidateFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(
        folders.first().toStdString(),
        QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../share/vellumbox/help"_s)
            .toStdString());
    // A test program is never installed: the source tree's pages are found.
    EXPECT_EQ(HelpPages::findFolder(), folders.last());
    EXPECT_TRUE(QFileInfo::exists(folders.last() + u"/contents.html"_s));
}

TEST(HelpPagesTest, EveryTopicLeadsToAPage) {
    ASSERT_FALSE(helpFolder().isEmpty());
    // Known topic numbers paired with the pages they must give.
    const struct {
        int topic;
        QString page;
    } named[] = {{10, u"contents.html"_s},
                 {50, u"main-window.html"_s},
                 {450, u"send-email.html"_s},
                 {620, u"category-properties.html"_s}};
    for (const auto &entry : named)
        EXPECT_EQ(helpPageForTopic(entry.topic), entry.page) << entry.topic;
    // Each topic that helpTopics lists must lead to a file that exists.
    for (int topic : helpTopics())
        EXPECT_EQ(brokenTarget(helpPageForTopic(topic)).toStdString(), "") << topic;
    // Topic 11 has no page and gives an empty name.
    EXPECT_EQ(helpPageForTopic(11), QString());
}

TEST(HelpPagesTest, EveryLinkLeadsToAPageOrPictureAndEveryPageIsReachable) {
    const HelpPages pages(helpFolder());
    // At least 20 pages must be found.
    ASSERT_GE(pages.pages().size(), 20);
    QSet<QString> linked;
    for (const QString &page : pages.pages()) {
        for (const QString &link : linksOf(readPage(page))) {
            // A link within the page, "#name", is checked against the page it sits on.
            const QString target = link.startsWith(u'#') ? page + link : link;
            EXPECT_EQ(brokenTarget(target).toStdString(), "")
                << page.toStdString() << ": " << link.toStdString();
            // Only the file part counts toward reaching a page.
            linked.insert(target.section(u'#', 0, 0));
        }
    }
    for (const QString &page : pages.pages()) {
        // The contents page is where reading starts, so it needs no link to it.
        if (page != HelpPages::ContentsPage) {
            EXPECT_TRUE(linked.contains(page)) << page.toStdString() << " is linked from no page";
        }
    }
}

TEST(HelpPagesTest, IndexKeywordsLeadToPages) {
    const HelpPages pages(helpFolder());
    const QList<HelpPages::Keyword> &keywords = pages.keywords();
    // At least 50 keywords must be found.
    ASSERT_GE(keywords.size(), 50);
    bool found = false;
    for (const HelpPages::Keyword &keyword : keywords) {
        EXPECT_FALSE(keyword.text.isEmpty());
        EXPECT_EQ(brokenTarget(keyword.target).toStdString(), "") << keyword.text.toStdString();
        // The "Category Properties" keyword must lead to its own page.
        found |= keyword.text == u"Category Properties"_s &&
                 keyword.target == u"category-properties.html"_s;
    }
    EXPECT_TRUE(found);
    // The contents link at the foot of the index is no keyword.
    EXPECT_NE(keywords.last().target, HelpPages::ContentsPage);
}

TEST(HelpPagesTest, SearchFindsPagesHoldingEveryWordBestFirst) {
    const HelpPages pages(helpFolder());
    // The best match for "Purge Rules" is the category properties page, and the index page is
    // never a match.
    const QList<HelpPages::Match> purge = pages.search(u"Purge Rules"_s);
    ASSERT_FALSE(purge.isEmpty());
    EXPECT_EQ(purge.first().page.toStdString(), "category-properties.html");
    for (const HelpPages::Match &match : purge)
        EXPECT_NE(match.page, HelpPages::IndexPage);
    const QList<HelpPages::Match> smtp = pages.search(u"smtp server PORT"_s);
    ASSERT_FALSE(smtp.isEmpty());
    EXPECT_EQ(smtp.first().page.toStdString(), "send-email.html");
    // A page must hold every word, so an unknown second word leaves nothing, as does a blank
    // query.
    EXPECT_TRUE(pages.search(u"purge xyzzyq"_s).isEmpty());
    EXPECT_TRUE(pages.search(u"  "_s).isEmpty());
}

TEST(HelpPagesTest, TargetsAndAddressesConvertBothWays) {
    const HelpPages pages(helpFolder());
    // url() and targetOf() undo each other for a page with or without an anchor. A web address
    // gives an empty target.
    EXPECT_EQ(pages.targetOf(pages.url(u"hotkeys.html#picker"_s)), u"hotkeys.html#picker"_s);
    EXPECT_EQ(pages.targetOf(pages.url(u"rules.html"_s)), u"rules.html"_s);
    EXPECT_EQ(pages.targetOf(QUrl(u"https://example.org/rules.html"_s)), QString());
    EXPECT_EQ(pages.title(u"category-properties.html"_s), u"Category Properties"_s);
}

// A window with a topic of its own, an edit box in it, and the help's
// commands.
class HelpKeyTest : public ::testing::Test {
protected:
    // home is given the MainWindow topic, which its child edit box uses for F1.
    void SetUp() override {
        setHelpTopic(&home, HelpTopic::MainWindow);
        auto *layout = new QVBoxLayout(&home);
        layout->addWidget(edit);
        home.show();
    }

    // Empty when no help window exists yet.
    std::string shownTarget() const {
        return help.window() ? help.window()->currentTarget().toStdString() : std::string();
    }

    QWidget home;
    // Owned by home, which is constructed first since members are built in declaration order.
    QLineEdit *edit = new QLineEdit(&home);
    // Declared last, so it is built over an existing home.
    HelpCommands help{&home};
};

TEST_F(HelpKeyTest, F1OpensTheTopicOfTheWidgetsWindow) {
    QTest::keyClick(edit, Qt::Key_F1);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_EQ(shownTarget(), "main-window.html");
    EXPECT_EQ(help.window()->windowTitle(), u"Vellumbox Help - The main window"_s);
    // Asked again, the one window shows the other page.
    HelpWindow *first = help.window();
    help.showContents();
    EXPECT_EQ(help.window(), first);
    EXPECT_EQ(shownTarget(), "contents.html");
    // F1 with a modifier is left to the widgets.
    help.window()->hide();
    QTest::keyClick(edit, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_FALSE(help.window()->isVisible());
}

TEST_F(HelpKeyTest, F1InAModalDialogOpensItsPageInAWindowTheDialogDoesNotBlock) {
    QDialog dialog(&home);
    setHelpTopic(&dialog, HelpTopic::CategoryProperties);
    auto *field = new QLineEdit(&dialog);
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    // F1 in the dialog's field shows the dialog's own topic, not the main window's.
    QTest::keyClick(field, Qt::Key_F1);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_EQ(shownTarget(), "category-properties.html");
    // A window of the dialog's own is one the dialog does not block.
    EXPECT_EQ(help.window()->parentWidget(), &dialog);
    // Closing the dialog gives the window back to the main window, still shown.
    dialog.hide();
    EXPECT_EQ(help.window()->parentWidget(), &home);
    EXPECT_TRUE(help.window()->isVisible());
}

TEST_F(HelpKeyTest, BackForwardIndexAndSearchMoveBetweenPages) {
    // Two pages are shown in turn, so Back has somewhere to go.
    help.showTopic(HelpTopic::CategoryProperties);
    HelpWindow *window = help.window();
    help.showTopic(HelpTopic::Email);
    auto *back = window->findChild<QAction *>(u"helpBackAction"_s);
    auto *forward = window->findChild<QAction *>(u"helpForwardAction"_s);
    ASSERT_TRUE(back && forward);
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    EXPECT_EQ(shownTarget(), "category-properties.html");
    forward->trigger();
    EXPECT_EQ(shownTarget(), "send-email.html");
    window->findChild<QAction *>(u"helpHomeAction"_s)->trigger();
    EXPECT_EQ(shownTarget(), "contents.html");

    auto *filter = window->findChild<QLineEdit *>(u"indexFilter"_s);
    // Typing "spell" in the index filter and pressing Return opens the matching keyword's page.
    QTest::keyClicks(filter, u"spell"_s);
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(shownTarget(), "spell-check.html");

    auto *search = window->findChild<QLineEdit *>(u"searchBox"_s);
    // Setting the text fills the results without Return; Return then opens the first result.
    search->setText(u"Backups folder"_s);
    auto *results = window->findChild<QListWidget *>(u"searchResults"_s);
    ASSERT_GT(results->count(), 0);
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(shownTarget(), "backups.html");
}

TEST(HelpCommandsTest, ContentsEntryAndToolbarButtonOpenTheContents) {
    MainWindowHarness h;
    auto *contents = h.window->findChild<QAction *>(u"helpContentsAction"_s);
    ASSERT_NE(contents, nullptr);
    contents->trigger();
    ASSERT_NE(h.window->help().window(), nullptr);
    EXPECT_EQ(h.window->help().window()->currentTarget().toStdString(), "contents.html");
    // Moves away from the contents, so the button's effect can be seen.
    h.window->help().showTopic(HelpTopic::MainWindow);
    auto *button =
        h.window->findChild<QToolBar *>(u"mainToolbar"_s)->findChild<QAction *>(u"helpButton"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), u"Help"_s);
    button->trigger();
    EXPECT_EQ(h.window->help().window()->currentTarget().toStdString(), "contents.html");
    EXPECT_EQ(h.window->help().focusedTopic(), HelpTopic::MainWindow);
}

} // namespace
