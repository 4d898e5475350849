/*
 * Opens the main window's modal dialogs, each built from the context's core, controllers and hooks
 * and run with exec() inside its command. Options and About raise a flag before exec() and lower
 * it afterwards, so a second call while one of them is open returns at once. Options releases the
 * picker hotkey before its dialog and reloads the settings after it, and Item Properties registers
 * the clip hotkeys again after its dialog. Store work that can throw runs inside runGuarded
 * together with the context's showError hook.
 */
#include "ui/DialogCommands.h"

#include "core/Core.h"
#include "store/CategoryRecord.h"
#include "store/ClipRecord.h"
#include "ui/AboutDialog.h"
#include "ui/CategoryContext.h"
#include "ui/CategoryController.h"
#include "ui/ClipListController.h"
#include "ui/ClipListModel.h"
#include "ui/ClipPropertiesDialog.h"
#include "ui/ClipViewer.h"
#include "ui/DeliveryController.h"
#include "ui/Guarded.h"
#include "ui/MainContext.h"
#include "ui/OptionsDialog.h"
#include "ui/RuleListDialog.h"

namespace vb {

DialogCommands::DialogCommands(DialogContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context)) {}

void DialogCommands::openOptions() {
    Core &core = m_context.core;
    // Nothing opens while the store is not ready or while an Options dialog is already open.
    if (m_optionsOpen || !core.isStoreReady())
        return;
    Platform &platform = core.platform();
    const HeldSettings &held = core.held();
    CategoryController &categories = m_context.categories;
    // A missing default or Trash category is passed to the dialog as id 0.
    OptionsContext options{
        .store = core.store(),
        .settings = core.settings(),
        .registry = platform.settingsKey,
        .secrets = core.secrets(),
        .shell = platform.shell,
        .sound = &platform.sound,
        .held = held,
        .defaultCategoryId = categories.defaultCategoryId().value_or(0),
        .trashCategoryId = categories.trashCategoryId().value_or(0),
        .dataDirectory = core.dataDirectory(),
        .executablePath = m_context.window.executablePath,
        .haveWebBrowser = core.isWebBrowserAvailable(),
        .treeAutoExpand = held.autoExpand,
        .rootExpandedAtStart = categories.rootExpandedAtStart(),
        .imageScaleMode = held.imageScale,
        .chooseWavFile = {},
        .chooseFolder = {},
        .chooseColor = {},
        .showInformation = m_context.window.showInformation,
        .showError = m_context.window.showError,
        .clearWebAddresses = m_context.clearWebAddresses,
        .chooseSpellLanguage = m_context.chooseSpellLanguage,
    };
    m_optionsOpen = true;
    // Released before the dialog opens so that the dialog's hotkey field can take the picker's own
    // key.
    m_context.delivery.unregisterPickerHotkey();
    {
        // The scope keeps the dialog alive while its data directory is copied into the core and
        // the category context, and destroys it before the flag is lowered.
        OptionsDialog dialog(std::move(options), m_context.parent);
        dialog.exec();
        core.setDataDirectory(dialog.dataDirectory());
        m_context.categoryContext.dataDirectory = core.dataDirectory();
    }
    m_optionsOpen = false;
    // Runs whether the dialog was accepted or cancelled; a failure in either step goes to the
    // error hook instead of leaving the command.
    runGuarded(
        [&] {
            core.loadSettings();
            categories.applySettings();
        },
        m_context.showError);
}

void DialogCommands::openRules() {
    Core &core = m_context.core;
    if (!core.isStoreReady())
        return;
    runGuarded(
        [&] {
            // Every category a rule can file into, by name.
            RuleCategories categories;
            // Every stored category, in name order, becomes an id and name pair the rule editor
            // can file into.
            for (const CategoryRecord &category : CategoryRecord::allByName(core.store()))
                categories.append({category.id, category.name});
            RuleEditorHooks hooks;
            // The rule editor's new-category request creates a top-level category through the
            // category controller.
            hooks.newCategory = [this](QWidget *parent) {
                return m_context.categories.createTopLevelCategory(parent);
            };
            RuleListDialog dialog(core.store(), core.settings(), categories, m_context.parent,
                                  std::move(hooks));
            dialog.exec();
        },
        m_context.showError);
}

void DialogCommands::openClipProperties() {
    const std::optional<ViewerClip> clip = m_context.clipList.selectedClip();
    // Needs both a selected clip and a ready store.
    if (!clip || !m_context.core.isStoreReady())
        return;
    PropertiesHooks hooks;
    hooks.showError = [this](QWidget *, const QString &text) { m_context.showError(text); };
    ClipPropertiesDialog dialog(m_context.core.store(), clip->id, m_context.parent, hooks);
    // Each edited row is copied into the list model's name, window and address, and its notes into
    // the viewer.
    connect(&dialog, &ClipPropertiesDialog::rowEdited, this, [this](const PropertiesRowEdit &edit) {
        m_context.model.updateDetails(edit.clipId, edit.name, edit.window, edit.url);
        m_context.viewer.showNotes(edit.clipId, edit.notes);
    });
    // A save refreshes the hotkey characters shown in the list for that clip.
    connect(&dialog, &ClipPropertiesDialog::saved, this, [this](const ClipRecord &record) {
        m_context.model.updateHotkey(record.id, record.hotkeyChars);
    });
    dialog.exec();
    m_context.delivery.registerClipHotkeys();
}

void DialogCommands::openAbout() {
    if (m_aboutOpen)
        return;
    // Shows the held start count next to the core's copy count.
    AboutFacts facts;
    facts.startCount = m_context.core.held().startCount;
    facts.copyCount = m_context.core.copyCount();
    m_aboutOpen = true;
    {
        AboutDialog about(facts, m_context.parent);
        about.exec();
    }
    m_aboutOpen = false;
}

} // namespace vb
