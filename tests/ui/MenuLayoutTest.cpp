// The main window's menus, pop-ups, toolbar and tray menu against the
// program's command set: captions, order, separators and shortcuts.

#include "tests/ui/MainWindowHarness.h"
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

// One menu row, expected or actual: the caption with its mnemonic ampersand, and a shortcut left
// empty when the table gives none.
struct Entry {
    QString caption; // "-" for a separator
    QKeySequence key{};
};

// Separators are compared as ordinary entries whose caption is "-", so their positions are checked
// along with the captions.
const Entry kSeparator{u"-"_s};

// Flattens a list into one string so a failed comparison prints the whole menu at once; {"&Copy",
// Ctrl+C} followed by a separator becomes "&Copy (Ctrl+C) | -", and an entry without a shortcut is
// its caption alone.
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
        // Actions hidden at the moment are left out, so entries that show only in some modes do
        // not count against the table.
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
        // Labels every failure below with the menu's name, since many menus share one test body.
        SCOPED_TRACE(what.toStdString());
        const QList<Entry> &expected = spec;
        QList<Entry> compared = actualEntries(actions, byTooltip);
        // Blanks the actual shortcut wherever the table gives none, so only listed shortcuts are
        // checked: {"&Save"} matches an action "&Save" whatever its shortcut. The loop stops at
        // the shorter list; extra or missing entries still show up as a mismatch in the strings.
        for (int i = 0; i < compared.size() && i < expected.size(); ++i) {
            if (expected[i].key.isEmpty())
                compared[i].key = {};
        }
        // Comparing the std::string forms makes gtest print both full descriptions side by side on
        // failure.
        EXPECT_EQ(describe(compared).toStdString(), describe(expected).toStdString());
    }

    // Looks up a menu by object name anywhere among the window's children.
    QMenu *menu(const QString &name) { return h.window->findChild<QMenu *>(name); }

    MainWindowHarness h;
};

// Checks the menu bar titles in order, then each menu's entries against its table.
TEST_F(MenuLayoutTest, TheMenuBarHoldsEveryEntryInOrder) {
    // Wraps a key combination in a one-key sequence so it compares equal to QAction::shortcut().
    const auto key = [](QKeyCombination combination) { return QKeySequence(combination); };
    QStringList titles;
    // Each menu bar action's text is that menu's title, mnemonic included.
    for (const QAction *action : h.window->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{u"&File"_s, u"&Edit"_s, u"&View"_s, u"&Categories"_s,
                                   u"&Tools"_s, u"&Help"_s}));

    check(u"File"_s, menu(u"fileMenu"_s)->actions(),
          {{u"&New (Manual Entry)"_s, key(Qt::CTRL | Qt::Key_N)},
           kSeparator,
           {u"&Save"_s},
           {u"Save &As ..."_s},
           kSeparator,
           {u"Page Set&up ..."_s},
           {u"Print Pre&view ..."_s},
           {u"&Print ..."_s, key(Qt::CTRL | Qt::Key_P)},
           {u"P&rint Selected Clips"_s},
           kSeparator,
           {u"&Merge Clips"_s},
           {u"&Backup Database"_s},
           {u"&Export Category List"_s},
           kSeparator,
           {u"Send Clip by Emai&l..."_s},
           kSeparator,
           {u"&Hide Vellumbox"_s},
           kSeparator,
           {u"E&xit"_s}});
    check(u"Edit"_s, menu(u"editMenu"_s)->actions(),
          {{u"&Undo"_s, key(Qt::CTRL | Qt::Key_Z)},
           kSeparator,
           {u"Cu&t"_s},
           {u"&Copy"_s, key(Qt::CTRL | Qt::Key_C)},
           {u"&Paste"_s, key(Qt::CTRL | Qt::Key_V)},
           {u"&Delete"_s, key(Qt::SHIFT | Qt::Key_Delete)},
           {u"Se&lect All"_s, key(Qt::CTRL | Qt::Key_A)},
           kSeparator,
           {u"&Find"_s},
           kSeparator,
           {u"Clip F&ont..."_s}});
    // The Find submenu is checked by its own object name; in the Edit menu only its "&Find"
    // caption is compared.
    check(u"Find"_s, menu(u"findMenu"_s)->actions(),
          {{u"&Search Clips..."_s, key(Qt::CTRL | Qt::ALT | Qt::Key_F)},
           {u"Find Within Clip..."_s, key(Qt::CTRL | Qt::Key_F)},
           kSeparator,
           {u"Replace Within Clip..."_s, key(Qt::CTRL | Qt::Key_R)}});
    check(u"View"_s, menu(u"viewMenu"_s)->actions(),
          {{u"&Refresh"_s, key(Qt::Key_F5)},
           {u"&HotKey Items Only"_s},
           {u"&Toggle Clip/Comments"_s, key(Qt::CTRL | Qt::Key_T)},
           {u"&Full Pane View"_s, key(Qt::Key_F11)}});
    // Kept in a variable because the category tree's pop-up must show exactly the same entries.
    const QList<Entry> categoryEntries{{u"&Set as Default"_s},
                                       {u"Category &Properties"_s},
                                       kSeparator,
                                       {u"New &Category"_s, key(Qt::CTRL | Qt::Key_Insert)},
                                       {u"&Rename Category"_s},
                                       {u"&Delete Category"_s, key(Qt::CTRL | Qt::Key_Delete)}};
    check(u"Categories"_s, menu(u"categoriesMenu"_s)->actions(), categoryEntries);
    // Compact Database is expected last, after Options and its own separator.
    check(u"Tools"_s, menu(u"toolsMenu"_s)->actions(),
          {{u"&Item Properties"_s},
           {u"&Filters / Rules"_s},
           {u"&Empty Trash"_s},
           kSeparator,
           {u"&Launch URL"_s, key(Qt::CTRL | Qt::Key_L)},
           {u"View as &HTML"_s},
           kSeparator,
           {u"Reforma&t Clip"_s},
           {u"Change Ca&se..."_s},
           {u"&Spell Check Clip"_s},
           {u"Filte&r Selected Clips"_s},
           kSeparator,
           {u"Capture O&n"_s},
           {u"&Rules Enabled"_s},
           {u"&RelayPaste On"_s},
           {u"&Append Clips"_s},
           {u"Launch &URL on Select"_s},
           kSeparator,
           {u"Capture Screen"_s, key(Qt::SHIFT | Qt::Key_F12)},
           {u"Capture Screen Area"_s, key(Qt::SHIFT | Qt::CTRL | Qt::Key_F12)},
           kSeparator,
           {u"&Options ..."_s},
           kSeparator,
           {u"Co&mpact Database"_s}});
    // "&Reconnect to Clipboard Chain" and its separator show only while the
    // old viewer chain is in use.
    check(u"Help"_s, menu(u"helpMenu"_s)->actions(),
          {{u"&Contents"_s}, kSeparator, {u"&About Vellumbox"_s}});

    // Same table as the Categories menu, reached through the category controller's pop-up instead
    // of by object name.
    check(u"category tree pop-up"_s, h.window->categories().popupMenu()->actions(),
          categoryEntries);
}

// Checks the clip list and viewer pop-ups, the tray menu and the toolbar, each against its own
// table.
TEST_F(MenuLayoutTest, PopupsToolbarAndTrayHoldEveryEntryInOrder) {
    const auto key = [](QKeyCombination combination) { return QKeySequence(combination); };
    // The clip list pop-up expects the same Ctrl+C and Shift+Delete as the Edit menu's Copy and
    // Delete.
    check(u"clip list pop-up"_s, menu(u"clipListPopup"_s)->actions(),
          {{u"&Copy Clip"_s, key(Qt::CTRL | Qt::Key_C)},
           {u"&Delete Clip"_s, key(Qt::SHIFT | Qt::Key_Delete)},
           {u"&Item Properties"_s},
           kSeparator,
           {u"Print"_s},
           {u"Save As"_s},
           {u"&Merge to Clip"_s},
           {u"Merge to &File"_s},
           {u"Send Clip by &Email"_s},
           // Posting a bookmark has no menu entry of its own in the table;
           // the clip list's pop-up is where it is offered.
           {u"Post &Bookmark"_s},
           kSeparator,
           {u"Se&lect All"_s}});
    check(u"viewer pop-up"_s, h.window->viewer().viewerPopup()->actions(),
          {{u"&Copy"_s, key(Qt::CTRL | Qt::Key_C)},
           {u"&Paste"_s, key(Qt::CTRL | Qt::Key_V)},
           {u"&Undo"_s, key(Qt::CTRL | Qt::Key_Z)},
           {u"&Reformat"_s},
           {u"Change Ca&se..."_s},
           {u"&Word Wrap"_s},
           {u"Save &As..."_s},
           kSeparator,
           {u"View as &HTML"_s}});
    // The tray controller is found by type alone; ASSERT ends the test if it is missing, before
    // menu() is called on it.
    auto *tray = h.window->findChild<TrayController *>();
    ASSERT_NE(tray, nullptr);
    // The tray table gives no shortcuts and no mnemonics, so only captions, separators and order
    // are compared.
    check(u"tray"_s, tray->menu()->actions(),
          {{u"Show Vellumbox"_s},
           {u"Capture On"_s},
           {u"RelayPaste On"_s},
           {u"Options ..."_s},
           {u"Set Default Category"_s},
           kSeparator,
           {u"Capture Screen"_s},
           {u"Capture Screen Area"_s},
           kSeparator,
           {u"Exit Vellumbox"_s},
           kSeparator,
           {u"Move Last Clip ..."_s},
           {u"Copy Clip ..."_s}});
    // The trailing true compares buttons by tooltip; with no shortcuts in the table, none are
    // checked.
    check(u"toolbar"_s, h.window->findChild<QToolBar *>(u"mainToolbar"_s)->actions(),
          {{u"New Entry"_s},
           {u"Save As"_s},
           {u"Print"_s},
           {u"Email Clip"_s},
           kSeparator,
           {u"Delete Clip"_s},
           {u"Copy"_s},
           {u"Search"_s},
           {u"Font"_s},
           kSeparator,
           {u"New Category"_s},
           {u"Clip Properties"_s},
           {u"Filters and Rules"_s},
           {u"Empty Trash"_s},
           {u"Launch URL"_s},
           {u"Reformat Clip"_s},
           {u"Spell Check"_s},
           kSeparator,
           {u"Help"_s}},
          true);
}

// Checks that entries needing a clip are disabled while nothing is selected, and that status hints
// reach the window's status bar.
TEST_F(MenuLayoutTest, EntriesThatNeedAClipStartDisabledAndHintsReachTheStatusBar) {
    // Start-up selects the welcome clip; with no row selected the entries
    // that need a clip are disabled.
    h.window->findChild<QTreeView *>(u"clipListView"_s)->selectionModel()->clearSelection();
    // Object names are char16_t literals, converted with fromUtf16 both for the lookup and for
    // naming a failing action.
    for (const char16_t *name : {u"deleteAction", u"propertiesAction", u"spellCheckAction",
                                 u"filterSelectedAction", u"launchUrlAction", u"deleteClipButton",
                                 u"propertiesButton", u"spellCheckButton", u"emptyTrashButton"}) {
        const auto *action = h.window->findChild<QAction *>(QString::fromUtf16(name));
        // ASSERT stops at the first missing action and names it, so isEnabled() is never called on
        // a null pointer.
        ASSERT_NE(action, nullptr) << QString::fromUtf16(name).toStdString();
        EXPECT_FALSE(action->isEnabled()) << QString::fromUtf16(name).toStdString();
    }
    // A toolbar hint: the tooltip before the bar, the status text after it,
    // shown in panel 1 when it becomes the current hint.
    auto *button = h.window->findChild<QAction *>(u"spellCheckButton"_s);
    // The tooltip is the short label over the button; the status tip is the longer hint.
    EXPECT_EQ(button->toolTip(), u"Spell Check"_s);
    EXPECT_EQ(button->statusTip(), u"Spell Check Clip"_s);
    // showStatusText sends a status-tip event to the window, which must place the text in status
    // panel 1.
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
    // An entry with no toolbar button uses one text as both tooltip and status tip, as
    // appendAction shows.
    EXPECT_EQ(h.window->findChild<QAction *>(u"appendAction"_s)->toolTip(),
              u"Append new clips together"_s);
}

} // namespace
