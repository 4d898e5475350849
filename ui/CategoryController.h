#pragma once

#include "categories/CategoryTree.h"
#include "categories/CategoryTreeModel.h"
#include "categories/PurgeRunner.h"
#include "ui/CategoryContext.h"

#include <QObject>
#include <QPair>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMimeData;

namespace vb {

class BackgroundClipRemoval;
class CategoryHost;
class CategoryTreeView;

// The category pane: owns the tree model and CategoryTree, wires the view,
// and carries one QAction per category command (captions and shortcuts as
// the menus show them) plus the pane's pop-up menu. The main window owns
// the controller, puts the actions into its menus, toolbar and tray, and
// calls loadTree() in the start-up step after the core's purge and
// saveTree() in the shutdown step that saves the window's state.
//
// Store failures inside a command propagate as StoreError to the caller
// (the main window's error box); steps before the failure stay done.
class CategoryController final : public QObject {
    Q_OBJECT
public:
    CategoryController(CategoryContext &context, CategoryHost &host, CategoryTreeView &view,
                       QWidget *dialogParent);
    ~CategoryController() override;

    CategoryTreeModel &model() { return m_model; }
    CategoryTree &tree() { return m_tree; }

    // Start-up and shutdown.
    // Runs the purge over every category now; start-up does not call this
    // (the core runs PurgeRunner itself).
    PurgeRunner::Result purgeAll();
    // Loads (or rebuilds) the tree, lists the selected node's clips (the
    // root's when none is selected), adds the welcome clip to a freshly
    // built tree whose listing came back empty, and says so when there is
    // no default category. Expands the root when ExpandOnStart is "True".
    void loadTree();
    void saveTree();
    // Selects the default category's node, lists it and shows its first
    // clip (first show, Refresh).
    void selectDefaultCategory();
    // Re-reads AutoExpand from the held settings (after Options).
    void applySettings();

    // The category the clip list shows (-1 before any listing) and its name.
    qint64 currentCategoryId() const { return m_currentId; }
    QString currentCategoryName() const { return m_currentName; }
    std::optional<qint64> defaultCategoryId() const { return m_tree.defaultId(); }
    std::optional<qint64> trashCategoryId() const { return m_tree.trashId(); }
    // Whether the root was expanded by ExpandOnStart.
    bool rootExpandedAtStart() const { return m_rootExpandedAtStart; }

    // "Empty Trash" (menu entry and toolbar button share the action); it
    // stays disabled while clips are being removed.
    void setEmptyTrashEnabled(bool enabled);
    // Enables "Empty Trash" when the Trash holds a clip, else disables it.
    void updateEmptyTrash();
    // The enabling rules of the category commands for the selected node.
    void updateCommandStates();

    // Empty Trash and Delete Category remove their clips in the background,
    // a batch at a time, with the progress beside the status panels.
    // Whether such a removal runs (until its end has been handled here).
    bool isRemovingClips() const { return m_removing; }
    // Deletes clips of the Trash for good: a few at once, many (from
    // BackgroundRemovalFrom on) in the background like Empty Trash, each
    // only while it is still in the Trash.
    void deleteTrashedClips(const QList<qint64> &clipIds);
    static constexpr qsizetype BackgroundRemovalFrom = 500;
    // Shutdown: stops the removal after its batch. What it removed is gone;
    // clips of deleted categories it did not reach are filed in the Trash,
    // so the next Empty Trash finishes the work.
    void stopClipRemoval();

    QAction *setDefaultAction() const { return m_setDefault; }
    QAction *propertiesAction() const { return m_properties; }
    QAction *newCategoryAction() const { return m_newCategory; }
    QAction *renameAction() const { return m_rename; }
    QAction *deleteAction() const { return m_delete; }
    QAction *emptyTrashAction() const { return m_emptyTrash; }
    QAction *refreshAction() const { return m_refresh; }
    QAction *traySetDefaultAction() const { return m_traySetDefault; }
    QMenu *popupMenu() const { return m_popup; }

public Q_SLOTS:
    void makeSelectedCategoryDefault();
    void editCategoryPurge();
    void newCategory();
    // The rule editor's "New Category": asks for a name (over
    // `dialogParent`) and creates the category at the top level. Its id and
    // name, or nothing when the user cancelled.
    std::optional<QPair<qint64, QString>> createTopLevelCategory(QWidget *dialogParent);
    void renameSelectedCategory();
    void deleteSelectedCategory();
    void emptyTrash();
    void refreshTree();
    // Tray "Set Default Category": the picker in its default mode.
    void pickDefaultCategory();
    // Tray "Move Last Clip ...": the picker in its move mode.
    void moveLastClip();
    // A node became the selected one.
    void listSelectedCategory(const QModelIndex &current);

private:
    QModelIndex selectedNode() const;
    CategoryPrompts prompts();
    void categoryDropped(const QModelIndex &dragged, const QModelIndex &target);
    void clipsDropped(const QModelIndex &target, const QMimeData *data);
    void showExpansion();
    std::optional<QString> askName(const QString &name);
    ClipRemover backgroundRemover();
    void showRemoval(qint64 removed, qint64 total, bool finished, const QString &error);
    void refileLeftovers();

    CategoryContext &m_context;
    CategoryHost &m_host;
    CategoryTreeView &m_view;
    QWidget *m_dialogParent;
    CategoryTreeModel m_model;
    CategoryTree m_tree;

    qint64 m_currentId = -1;
    QString m_currentName;
    int m_listed = 0;
    bool m_rootExpandedAtStart = false;
    bool m_autoExpand = false;
    // Set while a command changes the tree, so the selection changes it
    // causes do not reload the list.
    bool m_changing = false;
    bool m_pickerOpen = false;
    bool m_removing = false;
    std::unique_ptr<BackgroundClipRemoval> m_removal;

    QAction *m_setDefault = nullptr;
    QAction *m_properties = nullptr;
    QAction *m_newCategory = nullptr;
    QAction *m_rename = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_emptyTrash = nullptr;
    QAction *m_refresh = nullptr;
    QAction *m_traySetDefault = nullptr;
    QMenu *m_popup = nullptr;
};

} // namespace vb
