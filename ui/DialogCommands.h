#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace vb {

class CategoryController;
class ClipListController;
class ClipListModel;
class ClipViewer;
class Core;
class DeliveryController;
struct CategoryContext;
struct MainContext;

// What the main window's dialog commands work with; everything must
// outlive the object.
struct DialogContext {
    Core &core;
    const MainContext &window;
    QWidget *parent;
    CategoryContext &categoryContext;
    CategoryController &categories;
    ClipListController &clipList;
    ClipListModel &model;
    ClipViewer &viewer;
    DeliveryController &delivery;
    std::function<void(const QString &text)> showError;
    // "Delete Web History" empties the web tab's address list.
    std::function<void()> clearWebAddresses = {};
    // Opens the spelling language choice (Options' spelling "Options...").
    std::function<void(QWidget *parent)> chooseSpellLanguage = {};
};

// The main window's commands that open a dialog: Options, Filters / Rules,
// Item Properties and About. Each dialog is modal and lives for its command;
// Options and About open once at a time.
class DialogCommands final : public QObject {
    Q_OBJECT
public:
    explicit DialogCommands(DialogContext context, QObject *parent = nullptr);

    // "&Options ...": the picker hotkey is released while the dialog is open
    // (its hotkey field must be able to take that key); the settings are
    // loaded again afterwards.
    void openOptions();
    // "&Filters / Rules", whose rule editor can create a category.
    void openRules();
    // "&Item Properties" of the selected clip; the clip hotkeys are
    // registered again afterwards, saved or not.
    void openClipProperties();
    // "&About Vellumbox".
    void openAbout();

    // While Options or About is open the tray's show/hide entry does nothing.
    bool isOptionsOrAboutOpen() const { return m_optionsOpen || m_aboutOpen; }

private:
    DialogContext m_context;
    bool m_optionsOpen = false;
    bool m_aboutOpen = false;
};

} // namespace vb
