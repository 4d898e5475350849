#pragma once

// The main window's menus, pop-ups, toolbar and tray menu as the program
// must show them: captions (with their mnemonics), order, separators and the
// shortcuts the table gives. The window's own layout test and the desktop
// test that reads the running program's menus through the accessibility bus
// both compare against these tables.

#include <QKeySequence>
#include <QList>
#include <QString>

namespace vb::test {

struct MenuEntry {
    QString caption; // "-" for a separator
    QKeySequence key{};
};

inline const MenuEntry kMenuSeparator{QStringLiteral("-")};

inline QKeySequence menuKey(QKeyCombination combination) {
    return QKeySequence(combination);
}

struct MenuTable {
    QString objectName; // the QMenu's object name
    QString title;      // its caption on the menu bar
    QList<MenuEntry> entries;
};

// Edit > Find.
inline QList<MenuEntry> findMenuEntries() {
    using namespace Qt::Literals::StringLiterals;
    return {{u"&Search Clips..."_s, menuKey(Qt::CTRL | Qt::ALT | Qt::Key_F)},
            {u"Find Within Clip..."_s, menuKey(Qt::CTRL | Qt::Key_F)},
            kMenuSeparator,
            {u"Replace Within Clip..."_s, menuKey(Qt::CTRL | Qt::Key_R)}};
}

// The Categories menu, also the category tree's pop-up.
inline QList<MenuEntry> categoryMenuEntries() {
    using namespace Qt::Literals::StringLiterals;
    return {
        {u"&Set as Default"_s},  {u"Category &Properties"_s},
        kMenuSeparator,          {u"New &Category"_s, menuKey(Qt::CTRL | Qt::Key_Insert)},
        {u"&Rename Category"_s}, {u"&Delete Category"_s, menuKey(Qt::CTRL | Qt::Key_Delete)},
    };
}

// The menu bar, left to right.
inline QList<MenuTable> menuBarTables() {
    using namespace Qt::Literals::StringLiterals;
    return {
        {u"fileMenu"_s,
         u"&File"_s,
         {{u"&New (Manual Entry)"_s, menuKey(Qt::CTRL | Qt::Key_N)},
          kMenuSeparator,
          {u"&Save"_s},
          {u"Save &As ..."_s},
          kMenuSeparator,
          {u"Page Set&up ..."_s},
          {u"Print Pre&view ..."_s},
          {u"&Print ..."_s, menuKey(Qt::CTRL | Qt::Key_P)},
          {u"P&rint Selected Clips"_s},
          kMenuSeparator,
          {u"&Merge Clips"_s},
          {u"&Backup Database"_s},
          {u"&Export Category List"_s},
          kMenuSeparator,
          {u"Send Clip by Emai&l..."_s},
          kMenuSeparator,
          {u"&Hide Vellumbox"_s},
          kMenuSeparator,
          {u"E&xit"_s}}},
        {u"editMenu"_s,
         u"&Edit"_s,
         {{u"&Undo"_s, menuKey(Qt::CTRL | Qt::Key_Z)},
          kMenuSeparator,
          {u"Cu&t"_s},
          {u"&Copy"_s, menuKey(Qt::CTRL | Qt::Key_C)},
          {u"&Paste"_s, menuKey(Qt::CTRL | Qt::Key_V)},
          {u"&Delete"_s, menuKey(Qt::SHIFT | Qt::Key_Delete)},
          {u"Se&lect All"_s, menuKey(Qt::CTRL | Qt::Key_A)},
          kMenuSeparator,
          {u"&Find"_s},
          kMenuSeparator,
          {u"Clip F&ont..."_s}}},
        {u"viewMenu"_s,
         u"&View"_s,
         {{u"&Refresh"_s, menuKey(Qt::Key_F5)},
          {u"&HotKey Items Only"_s},
          {u"&Toggle Clip/Comments"_s, menuKey(Qt::CTRL | Qt::Key_T)},
          {u"&Full Pane View"_s, menuKey(Qt::Key_F11)}}},
        {u"categoriesMenu"_s, u"&Categories"_s, categoryMenuEntries()},
        {u"toolsMenu"_s,
         u"&Tools"_s,
         {{u"&Item Properties"_s},
          {u"&Filters / Rules"_s},
          {u"&Empty Trash"_s},
          // Beyond the table the window was first built from: compacting the
          // database file belongs with emptying the Trash.
          {u"Co&mpact Database"_s},
          kMenuSeparator,
          {u"&Launch URL"_s, menuKey(Qt::CTRL | Qt::Key_L)},
          {u"View as &HTML"_s},
          kMenuSeparator,
          {u"Reforma&t Clip"_s},
          {u"Change Ca&se..."_s},
          {u"&Spell Check Clip"_s},
          {u"Filte&r Selected Clips"_s},
          kMenuSeparator,
          {u"Capture O&n"_s},
          {u"&Rules Enabled"_s},
          {u"&RelayPaste On"_s},
          {u"&Append Clips"_s},
          {u"Launch &URL on Select"_s},
          kMenuSeparator,
          {u"Capture Screen"_s, menuKey(Qt::SHIFT | Qt::Key_F12)},
          {u"Capture Screen Area"_s, menuKey(Qt::SHIFT | Qt::CTRL | Qt::Key_F12)},
          kMenuSeparator,
          {u"&Options ..."_s}}},
        // "&Reconnect to Clipboard Chain" and its separator show only while
        // the old viewer chain is in use.
        {u"helpMenu"_s, u"&Help"_s, {{u"&Contents"_s}, kMenuSeparator, {u"&About Vellumbox"_s}}},
    };
}

// The clip list's pop-up.
inline QList<MenuEntry> clipListPopupEntries() {
    using namespace Qt::Literals::StringLiterals;
    return {{u"&Copy Clip"_s, menuKey(Qt::CTRL | Qt::Key_C)},
            {u"&Delete Clip"_s, menuKey(Qt::SHIFT | Qt::Key_Delete)},
            {u"&Item Properties"_s},
            kMenuSeparator,
            {u"Print"_s},
            {u"Save As"_s},
            {u"&Merge to Clip"_s},
            {u"Merge to &File"_s},
            {u"Send Clip by &Email"_s},
            // Posting a bookmark has no menu entry of its own in the table;
            // the clip list's pop-up is where it is offered.
            {u"Post &Bookmark"_s},
            kMenuSeparator,
            {u"Se&lect All"_s}};
}

// The viewer's pop-up.
inline QList<MenuEntry> viewerPopupEntries() {
    using namespace Qt::Literals::StringLiterals;
    return {{u"&Copy"_s, menuKey(Qt::CTRL | Qt::Key_C)},
            {u"&Paste"_s, menuKey(Qt::CTRL | Qt::Key_V)},
            {u"&Undo"_s, menuKey(Qt::CTRL | Qt::Key_Z)},
            {u"&Reformat"_s},
            {u"Change Ca&se..."_s},
            {u"&Word Wrap"_s},
            {u"Save &As..."_s},
            kMenuSeparator,
            {u"View as &HTML"_s}};
}

// The tray icon's menu.
inline QList<MenuEntry> trayMenuEntries() {
    using namespace Qt::Literals::StringLiterals;
    return {{u"Show Vellumbox"_s},
            {u"Capture On"_s},
            {u"RelayPaste On"_s},
            {u"Options ..."_s},
            {u"Set Default Category"_s},
            kMenuSeparator,
            {u"Capture Screen"_s},
            {u"Capture Screen Area"_s},
            kMenuSeparator,
            {u"Exit Vellumbox"_s},
            kMenuSeparator,
            {u"Move Last Clip ..."_s},
            {u"Copy Clip ..."_s}};
}

// The toolbar, by its buttons' tooltips.
inline QList<MenuEntry> toolbarEntries() {
    using namespace Qt::Literals::StringLiterals;
    return {{u"New Entry"_s},
            {u"Save As"_s},
            {u"Print"_s},
            {u"Email Clip"_s},
            kMenuSeparator,
            {u"Delete Clip"_s},
            {u"Copy"_s},
            {u"Search"_s},
            {u"Font"_s},
            kMenuSeparator,
            {u"New Category"_s},
            {u"Clip Properties"_s},
            {u"Filters and Rules"_s},
            {u"Empty Trash"_s},
            {u"Launch URL"_s},
            {u"Reformat Clip"_s},
            {u"Spell Check"_s},
            kMenuSeparator,
            {u"Help"_s}};
}

} // namespace vb::test
