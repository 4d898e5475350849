// The main window's menus, pop-ups, toolbar and tray menu against their
// tables (tests/ui/MenuTables.h): captions, order, separators and shortcuts.

#include "tests/ui/MainWindowHarness.h"
#include "tests/ui/MenuTables.h"
#include "ui/CategoryController.h"
#include "ui/ClipViewer.h"
#include "ui/TrayController.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Entry = MenuEntry;
const Entry kSeparator = kMenuSeparator;

QString describe(const QList<Entry> &entries) {
    QStringList parts;
    for (const Entry &entry : entries)
        parts << (entry.key.isEmpty() ? entry.caption
                                      : entry.caption + u" ("_s + entry.key.toString() + u')');
    return parts.join(u" | "_s);
}

// The visible entries of a menu or toolbar, by caption (a toolbar's by its
// tooltip), with their shortcuts.
QList<Entry> actualEntries(const QList<QAction *> &actions, bool byTooltip) {
    QList<Entry> out;
    for (const QAction *action : actions) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator())
            out.append(kSeparator);
        else
            out.append({byTooltip ? action->toolTip() : action->text(), action->shortcut()});
    }
    return out;
}

class MenuLayoutTest : public ::testing::Test {
protected:
    // Compares one menu (or toolbar) with its table; shortcuts are compared
    // where the table gives one.
    void check(const QString &what, const QList<QAction *> &actions, const QList<Entry> &spec,
               bool byTooltip = false) {
        SCOPED_TRACE(what.toStdString());
        const QList<Entry> &expected = spec;
        QList<Entry> compared = actualEntries(actions, byTooltip);
        for (int i = 0; i < compared.size() && i < expected.size(); ++i) {
            if (expected[i].key.isEmpty())
                compared[i].key = {};
        }
        EXPECT_EQ(describe(compared).toStdString(), describe(expected).toStdString());
    }

    QMenu *menu(const QString &name) { return h.window->findChild<QMenu *>(name); }

    MainWindowHarness h;
};

TEST_F(MenuLayoutTest, TheMenuBarHoldsEveryEntryInOrder) {
    QStringList titles;
    for (const QAction *action : h.window->menuBar()->actions())
        titles << action->text();
    QStringList expectedTitles;
    for (const MenuTable &table : menuBarTables()) {
        expectedTitles << table.title;
        ASSERT_NE(menu(table.objectName), nullptr) << table.objectName.toStdString();
        check(table.title, menu(table.objectName)->actions(), table.entries);
    }
    EXPECT_EQ(titles, expectedTitles);
    check(u"Find"_s, menu(u"findMenu"_s)->actions(), findMenuEntries());
    check(u"category tree pop-up"_s, h.window->categories().popupMenu()->actions(),
          categoryMenuEntries());
}

TEST_F(MenuLayoutTest, PopupsToolbarAndTrayHoldEveryEntryInOrder) {
    check(u"clip list pop-up"_s, menu(u"clipListPopup"_s)->actions(), clipListPopupEntries());
    check(u"viewer pop-up"_s, h.window->viewer().viewerPopup()->actions(), viewerPopupEntries());
    auto *tray = h.window->findChild<TrayController *>();
    ASSERT_NE(tray, nullptr);
    check(u"tray"_s, tray->menu()->actions(), trayMenuEntries());
    check(u"toolbar"_s, h.window->findChild<QToolBar *>(u"mainToolbar"_s)->actions(),
          toolbarEntries(), true);
}

TEST_F(MenuLayoutTest, EntriesThatNeedAClipStartDisabledAndHintsReachTheStatusBar) {
    // Start-up selects the welcome clip; with no row selected the entries
    // that need a clip are disabled.
    h.window->findChild<QTreeView *>(u"clipListView"_s)->selectionModel()->clearSelection();
    for (const char16_t *name : {u"deleteAction", u"propertiesAction", u"spellCheckAction",
                                 u"filterSelectedAction", u"launchUrlAction", u"deleteClipButton",
                                 u"propertiesButton", u"spellCheckButton", u"emptyTrashButton"}) {
        const auto *action = h.window->findChild<QAction *>(QString::fromUtf16(name));
        ASSERT_NE(action, nullptr) << QString::fromUtf16(name).toStdString();
        EXPECT_FALSE(action->isEnabled()) << QString::fromUtf16(name).toStdString();
    }
    // A toolbar hint: the tooltip before the bar, the status text after it,
    // shown in panel 1 when it becomes the current hint.
    auto *button = h.window->findChild<QAction *>(u"spellCheckButton"_s);
    EXPECT_EQ(button->toolTip(), u"Spell Check"_s);
    EXPECT_EQ(button->statusTip(), u"Spell Check Clip"_s);
    button->showStatusText(h.window.get());
    EXPECT_EQ(h.window->statusText(1), u"Spell Check Clip"_s);
    // The menu entries' hints (a hint without a bar is both parts).
    const struct {
        const char16_t *name;
        const char16_t *status;
    } hints[] = {
        {u"filterSelectedAction", u"Process Category Transfer Filters"},
        {u"appendAction", u"Append new clips together"},
        {u"hotkeyItemsOnlyAction", u"Show only clips with hotkeys"},
        {u"saveAction", u"Save all changes to database"},
    };
    for (const auto &hint : hints) {
        const auto *action = h.window->findChild<QAction *>(QString::fromUtf16(hint.name));
        ASSERT_NE(action, nullptr) << QString::fromUtf16(hint.name).toStdString();
        EXPECT_EQ(action->statusTip(), QString::fromUtf16(hint.status));
    }
    EXPECT_EQ(h.window->findChild<QAction *>(u"appendAction"_s)->toolTip(),
              u"Append new clips together"_s);
}

} // namespace
