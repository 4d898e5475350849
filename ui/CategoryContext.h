#pragma once

#include "store/HeldSettings.h"
#include "ui/CategoryPickerDialog.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vb {

class CategoryTreeModel;
class ClipStore;
class SettingsStore;

// What the category pane reads and acts on, supplied by the main window;
// everything referenced must outlive the controller. The interaction hooks
// default to the standard dialogs when left empty; tests replace them.
struct CategoryContext {
    ClipStore &store;
    SettingsStore &settings;
    // Read for AutoExpand (`autoExpand`); re-read by applySettings().
    const HeldSettings &held;
    // Where the welcome clip's scratch file "_new.rtf" is written.
    QString dataDirectory;

    // A Yes/No question (warning or confirmation): true on Yes.
    std::function<bool(QWidget *parent, const QString &text)> askYesNo;
    // An information box with an OK button.
    std::function<void(QWidget *parent, const QString &text)> showInformation;
    // The "Category Edit" dialog: the accepted name, or nothing when it was
    // cancelled. Defaults to CategoryNameDialog.
    std::function<std::optional<QString>(QWidget *parent, const QString &name)> askCategoryName;
    // The "Category Properties" dialog for a category. Defaults to CategoryPurgeDialog.
    std::function<void(QWidget *parent, qint64 categoryId)> editProperties;
    // The category picker: the picked id, or nothing. Defaults to CategoryPickerDialog.
    std::function<std::optional<qint64>(QWidget *parent, CategoryPickerDialog::Mode mode,
                                        const CategoryTreeModel &tree)>
        pickCategory;
};

} // namespace vb
