/*
 * The category pane's controller: it builds the category commands as QActions, wires them and the
 * tree view's signals to slots that act through CategoryTree on the store, and tracks which
 * category the clip list shows (m_currentId, m_currentName, m_listed). A selection change lists
 * the new node's clips unless m_changing says the change came from a command reshaping the tree.
 * Deleting a category or emptying the Trash can hand clips to BackgroundClipRemoval, whose
 * progress reports are queued back to this thread and handled by showRemoval, which refiles
 * leftovers and relists the Trash at the end. The scoped guards below set a cursor, frozen
 * painting, a status text or a flag and restore it on every exit, including a thrown StoreError.
 */
#include "ui/CategoryController.h"

#include "categories/BackgroundClipRemoval.h"
#include "categories/WelcomeClip.h"
#include "store/ClipRemovalRows.h"
#include "store/ClipStore.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"
#include "ui/CategoryHost.h"
#include "ui/CategoryNameDialog.h"
#include "ui/CategoryPurgeDialog.h"
#include "ui/CategoryTreeView.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Shows the wait cursor for a scope. Qt's override cursors stack, so each constructor is matched
// by exactly one restore in the destructor. Copying is deleted so no copy can restore twice.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Freezes a window's repainting for a scope.
class FrozenPainting {
public:
    // Remembers whether updates were on, so a nested freeze puts back the outer guard's "off"
    // rather than turning painting on early; a null window is left alone.
    explicit FrozenPainting(QWidget *window)
        : m_window(window)
        , m_was(window && window->updatesEnabled()) {
        if (m_window)
            m_window->setUpdatesEnabled(false);
    }
    ~FrozenPainting() {
        if (m_window)
            m_window->setUpdatesEnabled(m_was);
    }
    FrozenPainting(const FrozenPainting &) = delete;
    FrozenPainting &operator=(const FrozenPainting &) = delete;

private:
    QWidget *m_window;
    bool m_was;
};

// Shows a text in status panel 2 for a scope, then puts the old one back.
class StatusText {
public:
    // The old text is read before it is replaced, so the destructor can put it back even when the
    // scoped work throws.
    StatusText(CategoryHost &host, const QString &text)
        : m_host(host)
        , m_saved(host.statusText()) {
        m_host.setStatusText(text);
    }
    ~StatusText() { m_host.setStatusText(m_saved); }
    StatusText(const StatusText &) = delete;
    StatusText &operator=(const StatusText &) = delete;

private:
    CategoryHost &m_host;
    QString m_saved;
};

// Raises a bool for a scope and restores its previous value rather than false, so nested guards
// over the same flag leave it raised until the outermost one ends.
class Flag {
public:
    explicit Flag(bool &flag)
        : m_flag(flag)
        , m_was(flag) {
        m_flag = true;
    }
    ~Flag() { m_flag = m_was; }
    Flag(const Flag &) = delete;
    Flag &operator=(const Flag &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

// Parented to `parent`, so Qt deletes the action with it; the object name lets menus and tests
// find it, and the empty default shortcut means none.
QAction *makeAction(QObject *parent, const QString &caption, const QString &name,
                    const QKeySequence &shortcut = {}) {
    auto *action = new QAction(caption, parent);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

// m_tree is built on m_model, which the header declares first, so the model exists when the tree
// receives it.
CategoryController::CategoryController(CategoryContext &context, CategoryHost &host,
                                       CategoryTreeView &view, QWidget *dialogParent)
    : QObject(dialogParent)
    , m_context(context)
    , m_host(host)
    , m_view(view)
    , m_dialogParent(dialogParent)
    , m_tree(context.store, context.settings, m_model) {
    m_setDefault = makeAction(this, u"&Set as Default"_s, u"setDefaultAction"_s);
    m_setDefault->setCheckable(true);
    m_properties = makeAction(this, u"Category &Properties"_s, u"categoryPropertiesAction"_s);
    m_newCategory = makeAction(this, u"New &Category"_s, u"newCategoryAction"_s,
                               QKeySequence(Qt::CTRL | Qt::Key_Insert));
    m_newCategory->setToolTip(u"New Category"_s);
    m_newCategory->setStatusTip(u"Create a new category"_s);
    m_rename = makeAction(this, u"&Rename Category"_s, u"renameCategoryAction"_s);
    m_delete = makeAction(this, u"&Delete Category"_s, u"deleteCategoryAction"_s,
                          QKeySequence(Qt::CTRL | Qt::Key_Delete));
    m_emptyTrash = makeAction(this, u"&Empty Trash"_s, u"emptyTrashAction"_s);
    m_emptyTrash->setToolTip(u"Empty Trash"_s);
    m_emptyTrash->setStatusTip(u"Empty Trash folder"_s);
    // Starts disabled; loadTree's updateEmptyTrash enables it once the Trash is known to hold
    // clips.
    m_emptyTrash->setEnabled(false);
    m_refresh = makeAction(this, u"&Refresh"_s, u"refreshAction"_s, QKeySequence(Qt::Key_F5));
    m_traySetDefault = makeAction(this, u"Set Default Category"_s, u"traySetDefaultAction"_s);

    connect(m_setDefault, &QAction::triggered, this,
            &CategoryController::makeSelectedCategoryDefault);
    connect(m_properties, &QAction::triggered, this, &CategoryController::editCategoryPurge);
    connect(m_newCategory, &QAction::triggered, this, &CategoryController::newCategory);
    connect(m_rename, &QAction::triggered, this, &CategoryController::renameSelectedCategory);
    connect(m_delete, &QAction::triggered, this, &CategoryController::deleteSelectedCategory);
    connect(m_emptyTrash, &QAction::triggered, this, &CategoryController::emptyTrash);
    connect(m_refresh, &QAction::triggered, this, &CategoryController::refreshTree);
    connect(m_traySetDefault, &QAction::triggered, this, &CategoryController::pickDefaultCategory);

    // The menu needs a widget parent, so it hangs on dialogParent rather than on this QObject.
    m_popup = new QMenu(dialogParent);
    m_popup->setObjectName(u"categoryPopup"_s);
    m_popup->addAction(m_setDefault);
    m_popup->addAction(m_properties);
    m_popup->addSeparator();
    m_popup->addAction(m_newCategory);
    m_popup->addAction(m_rename);
    m_popup->addAction(m_delete);
    // The enabling rules are recomputed each time the menu opens, since the selection may have
    // changed since the last check.
    connect(m_popup, &QMenu::aboutToShow, this, &CategoryController::updateCommandStates);

    // setModel creates the view's selection model, so it must come before the currentChanged
    // connection below.
    m_view.setModel(&m_model);
    m_view.header()->resizeSection(CategoryTreeModel::CaptionColumn, 180);
    m_view.setColumnHidden(CategoryTreeModel::IdColumn, true);
    m_view.setColumnHidden(CategoryTreeModel::ParentColumn, true);
    // The tree's own shortcuts work while it has the focus, also when the
    // main window has not put the actions into a menu yet.
    m_view.addActions({m_newCategory, m_delete});
    m_view.acceptsMove = [this](const QModelIndex &dragged, const QModelIndex &target) {
        return m_tree.canMove(dragged, target);
    };
    // A clip drop is accepted only for the host's clip drag format and where the tree allows clips
    // to land on `target` coming from the listed category m_currentId.
    m_view.acceptsClips = [this](const QModelIndex &target, const QMimeData *data) {
        return data && m_host.isClipDrag(*data) && m_tree.canDropClips(target, m_currentId);
    };
    connect(m_view.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { listSelectedCategory(current); });
    connect(&m_view, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { m_model.setExpanded(index, true); });
    connect(&m_view, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { m_model.setExpanded(index, false); });
    connect(&m_view, &CategoryTreeView::renameRequested, this,
            &CategoryController::renameSelectedCategory);
    connect(&m_view, &CategoryTreeView::rightButtonPressed, this,
            &CategoryController::updateCommandStates);
    // States are refreshed before the menu pops up, just as for the right button press.
    connect(&m_view, &CategoryTreeView::popupMenuRequested, this, [this](const QPoint &pos) {
        updateCommandStates();
        m_popup->popup(pos);
    });
    connect(&m_view, &CategoryTreeView::categoryDropped, this,
            &CategoryController::categoryDropped);
    connect(&m_view, &CategoryTreeView::clipsDropped, this, &CategoryController::clipsDropped);
    // Reported on the removal's thread, shown on this one. The removal is a
    // member, so its thread has ended before this object goes.
    m_removal = std::make_unique<BackgroundClipRemoval>(
        context.store, [this](const BackgroundClipRemoval::Progress &progress) {
            // `progress` is captured by value because the report is made on the removal's thread;
            // `this` as the context object means the queued call is dropped if the controller is
            // already gone.
            QMetaObject::invokeMethod(
                this,
                [this, progress] {
                    showRemoval(progress.removed, progress.total, progress.finished,
                                progress.error);
                },
                Qt::QueuedConnection);
        });
    // Reads AutoExpand once at construction; later changes come through applySettings().
    applySettings();
}

CategoryController::~CategoryController() = default;

// The model has several columns, so the first selected index is mapped to column 0, where the tag
// and caption are read; an empty selection gives an invalid index.
QModelIndex CategoryController::selectedNode() const {
    const QModelIndexList selected = m_view.selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first().siblingAtColumn(0);
}

// Each hook falls back to a standard message box when the context leaves it empty. The lambdas
// capture `this`, so the prompts must not outlive the controller.
CategoryPrompts CategoryController::prompts() {
    CategoryPrompts prompts;
    prompts.confirm = [this](const QString &text) {
        if (m_context.askYesNo)
            return m_context.askYesNo(m_dialogParent, text);
        return QMessageBox::warning(m_dialogParent, u"Vellumbox"_s, text,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.inform = [this](const QString &text) {
        if (m_context.showInformation)
            m_context.showInformation(m_dialogParent, text);
        else
            QMessageBox::information(m_dialogParent, u"Vellumbox"_s, text);
    };
    return prompts;
}

// nullopt only on cancel; an accepted name may still be empty, which each caller checks.
std::optional<QString> CategoryController::askName(const QString &name) {
    if (m_context.askCategoryName)
        return m_context.askCategoryName(m_dialogParent, name);
    CategoryNameDialog dialog(name, m_dialogParent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.name();
}

PurgeRunner::Result CategoryController::purgeAll() {
    return PurgeRunner::run(m_context.store);
}

void CategoryController::applySettings() {
    m_autoExpand = m_context.held.autoExpand;
}

// Replays the expansion state the model stores for each node onto the view, which starts collapsed
// after a load.
void CategoryController::showExpansion() {
    for (const QModelIndex &index : m_model.allIndexes()) {
        if (m_model.isExpanded(index))
            m_view.expand(index);
    }
}

// The Flag keeps the selection changes caused by loading from reaching listSelectedCategory; the
// listing is done once below, after the flag drops. With no selected node the id is 0. The welcome
// clip is added only when nothing was listed, the tree was freshly built and a default exists.
void CategoryController::loadTree() {
    CategoryTree::LoadResult result;
    {
        Flag changing(m_changing);
        result = m_tree.load();
        showExpansion();
        // Only the exact string "True" expands the root; any other value leaves the root as the
        // stored expansion had it.
        if (m_context.settings.get(u"ExpandOnStart"_s) == u"True") {
            m_view.expand(m_model.rootIndex());
            m_rootExpandedAtStart = true;
        }
    }
    const QModelIndex selected = selectedNode();
    const qint64 id = selected.isValid() ? m_model.tag(selected) : 0;
    m_listed = m_host.fillClipList(id);
    m_currentId = id;
    m_currentName = m_tree.categoryName(id);
    if (m_listed > 0)
        m_host.selectFirstClip();
    else if (result.freshlyBuilt && m_tree.defaultId())
        WelcomeClip::add(m_context.store, *m_tree.defaultId(), m_context.dataDirectory);
    if (m_tree.lacksDefault())
        prompts().inform(CategoryTree::NoDefaultText);
    updateEmptyTrash();
}

void CategoryController::saveTree() {
    m_tree.save();
}

// If the default node is already current, setCurrentIndex would emit no currentChanged, so the
// node is listed directly. The first clip is selected only when the listing really moved to the
// node, since listSelectedCategory can return early while events are suspended or a drag runs.
void CategoryController::selectDefaultCategory() {
    const QModelIndex index = m_tree.defaultIndex();
    if (!index.isValid())
        return;
    if (m_view.currentIndex().siblingAtColumn(0) != index)
        m_view.setCurrentIndex(index);
    else
        listSelectedCategory(index);
    if (m_currentId == m_model.tag(index) && m_listed > 0)
        m_host.selectFirstClip();
}

// Returns early during tree commands, while the host suspends list events, and during a drag, so
// hovering over nodes does not relist. The viewer reset and auto-expand happen even when the node
// is already listed; only a different id refills the list. m_currentId changes after fillClipList
// returns, so a StoreError leaves the old id and selecting the node again retries.
void CategoryController::listSelectedCategory(const QModelIndex &current) {
    if (m_changing || m_host.listEventsSuspended() || m_view.isDragging())
        return;
    const QModelIndex node = current.siblingAtColumn(0);
    if (!node.isValid())
        return;
    BusyCursor busy;
    m_host.resetViewer();
    if (m_autoExpand)
        m_view.expand(node);
    const qint64 id = m_model.tag(node);
    if (id == m_currentId)
        return;
    StatusText status(m_host, u"Loading category, please wait ... "_s);
    FrozenPainting frozen(m_dialogParent);
    m_listed = m_host.fillClipList(id);
    m_currentId = id;
    m_currentName = m_tree.categoryName(id);
    m_tree.refreshIcon(node);
}

// A running background removal wins: the action stays disabled whatever is asked, until
// showRemoval clears m_removing.
void CategoryController::setEmptyTrashEnabled(bool enabled) {
    m_emptyTrash->setEnabled(enabled && !m_removing);
}

void CategoryController::updateEmptyTrash() {
    setEmptyTrashEnabled(m_tree.trashHasClips());
}

// Passes the Properties action's present enabled state into the rules along with the selected
// node.
void CategoryController::updateCommandStates() {
    const CategoryTree::CommandStates states =
        m_tree.commandStates(selectedNode(), m_properties->isEnabled());
    m_setDefault->setEnabled(states.setDefault);
    m_setDefault->setChecked(states.setDefaultChecked);
    m_rename->setEnabled(states.rename);
    m_delete->setEnabled(states.remove);
    m_properties->setEnabled(states.properties);
}

// The check mark is set from the tree's state after setDefault, so a change the prompts declined
// unchecks the item the click had toggled.
void CategoryController::makeSelectedCategoryDefault() {
    const QModelIndex node = selectedNode();
    if (node.isValid())
        m_tree.setDefault(node, prompts());
    m_setDefault->setChecked(m_tree.isDefault(node));
}

// Ids of 0 or less (nothing selected at load, or nothing listed yet) open no dialog.
void CategoryController::editCategoryPurge() {
    if (m_currentId <= 0)
        return;
    if (m_context.editProperties) {
        m_context.editProperties(m_dialogParent, m_currentId);
        return;
    }
    CategoryPurgeDialog dialog(m_context.store, m_currentId, m_dialogParent);
    dialog.exec();
}

// A cancelled or empty name creates nothing. The category is made under the selected node, whose
// branch is expanded so the new node shows; m_changing keeps the resulting selection change from
// relisting.
void CategoryController::newCategory() {
    const std::optional<QString> name = askName(QString());
    if (!name || name->isEmpty())
        return;
    Flag changing(m_changing);
    const QModelIndex added = m_tree.createCategory(selectedNode(), *name);
    if (added.isValid())
        m_view.expand(added.parent());
}

// Like newCategory, but over the caller's dialog parent and always under the root; nullopt also
// when the tree refuses to create the category.
std::optional<QPair<qint64, QString>>
CategoryController::createTopLevelCategory(QWidget *dialogParent) {
    std::optional<QString> name;
    if (m_context.askCategoryName) {
        name = m_context.askCategoryName(dialogParent, QString());
    } else {
        CategoryNameDialog dialog(QString(), dialogParent);
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.name();
    }
    if (!name || name->isEmpty())
        return std::nullopt;
    Flag changing(m_changing);
    const QModelIndex added = m_tree.createCategory(m_model.rootIndex(), *name);
    if (!added.isValid())
        return std::nullopt;
    m_view.expand(added.parent());
    return QPair<qint64, QString>{m_model.tag(added), *name};
}

// The root and the Trash cannot be renamed. m_currentName follows only a successful rename of the
// node currently listed.
void CategoryController::renameSelectedCategory() {
    const QModelIndex node = selectedNode();
    if (!node.isValid() || m_tree.isRoot(node) || m_tree.isTrash(node))
        return;
    const std::optional<QString> name = askName(node.data().toString());
    if (!name)
        return;
    if (m_tree.rename(node, *name) && m_model.tag(node) == m_currentId)
        m_currentName = *name;
}

// Pending edits are saved first, so a clip being edited in this category is written before its
// clips go. On success nothing is selected and the current id returns to -1, as before any
// listing.
void CategoryController::deleteSelectedCategory() {
    const QModelIndex node = selectedNode();
    if (!node.isValid())
        return;
    m_host.savePendingEdits();
    Flag changing(m_changing);
    if (m_tree.deleteCategory(node, prompts(), backgroundRemover()) !=
        CategoryTree::DeleteOutcome::Deleted)
        return;
    m_view.selectionModel()->clear();
    m_host.clearClipList();
    m_host.resetViewer();
    m_listed = 0;
    m_currentId = -1;
    m_currentName.clear();
}

// With BackgroundRemovalFrom at 500, 499 clips are deleted at once on this thread and 500 go to
// the background remover, filed in the Trash. Without a Trash or with no ids nothing happens.
void CategoryController::deleteTrashedClips(const QList<qint64> &clipIds) {
    const std::optional<qint64> trash = m_tree.trashId();
    if (!trash || clipIds.isEmpty())
        return;
    // About what the window can delete within a frame's worth of waiting.
    if (clipIds.size() < BackgroundRemovalFrom)
        m_context.store.deleteClips(clipIds);
    else
        backgroundRemover()(clipIds, {*trash});
}

// The busy cursor covers only the confirmation and the removal start; a declined or failed empty
// returns with the Trash list untouched.
void CategoryController::emptyTrash() {
    m_host.savePendingEdits();
    bool emptied = false;
    {
        BusyCursor busy;
        emptied = m_tree.emptyTrash(prompts(), backgroundRemover());
    }
    if (!emptied)
        return;
    const QModelIndex trash = m_tree.trashIndex();
    if (trash.isValid() && selectedNode() == trash) {
        // The viewer may show a clip of the Trash: it is going. The list is
        // filled again when the removal ends.
        m_host.resetViewer();
        m_host.clearClipList();
        m_listed = 0;
    }
    setEmptyTrashEnabled(false);
}

// The returned remover queues a job; when the removal refuses it, the clips are deleted here and
// now. The progress text is set only for the first job of a run, so a later job does not reset the
// shown count to 0.
ClipRemover CategoryController::backgroundRemover() {
    return [this](const QList<qint64> &clipIds, const QList<qint64> &filedIn) {
        if (clipIds.isEmpty())
            return;
        if (!m_removal->add({clipIds, filedIn})) {
            ClipRemovalRows::deleteClipsFiledIn(m_context.store, clipIds, filedIn);
            return;
        }
        if (!m_removing)
            m_host.showRemovalProgress(u"Deleting clips: 0 of %1"_s.arg(clipIds.size()));
        m_removing = true;
        m_emptyTrash->setEnabled(false);
    };
}

// Runs from the event loop as a queued call, outside any command, so a StoreError raised while
// finishing is shown here instead of propagating. A finished report while the removal runs again
// keeps m_removing set and waits for the later end.
void CategoryController::showRemoval(qint64 removed, qint64 total, bool finished,
                                     const QString &error) {
    // Reports of a removal stopped at shutdown come too late to matter.
    if (!m_removing)
        return;
    if (!error.isEmpty())
        m_host.showError(error);
    if (!finished) {
        m_host.showRemovalProgress(u"Deleting clips: %1 of %2"_s.arg(removed).arg(total));
        return;
    }
    // A job added after this end has started the removal again.
    if (m_removal->isRunning())
        return;
    m_removing = false;
    m_host.showRemovalProgress(QString());
    try {
        refileLeftovers();
        const QModelIndex trash = m_tree.trashIndex();
        if (trash.isValid() && m_currentId == m_model.tag(trash)) {
            // A list filled again meanwhile may show a clip that is gone.
            if (m_listed > 0)
                m_host.resetViewer();
            m_listed = m_host.fillClipList(m_currentId);
        }
        updateEmptyTrash();
    } catch (const StoreError &failure) {
        m_host.showError(failure.message());
    }
}

// Jobs whose clips were filed in the Trash stay there; clips of other jobs the removal did not
// reach are refiled into the Trash. With no Trash nothing is refiled.
void CategoryController::refileLeftovers() {
    const std::optional<qint64> trash = m_tree.trashId();
    for (const BackgroundClipRemoval::Job &job : m_removal->takeLeftovers()) {
        // Clips of a deleted category wait in the Trash, not in a category
        // no node shows; the Trash's own stay where they are.
        if (trash && !job.filedIn.contains(*trash))
            ClipRemovalRows::refileClips(m_context.store, job.clipIds, job.filedIn, *trash);
    }
}

// stop() is called even when no run is active; leftovers are refiled and the progress cleared only
// when one was.
void CategoryController::stopClipRemoval() {
    m_removal->stop();
    if (!m_removing)
        return;
    m_removing = false;
    m_host.showRemovalProgress(QString());
    refileLeftovers();
}

// Saves, then reloads and selects the default with painting frozen and the wait cursor on, so the
// window repaints once at the end.
void CategoryController::refreshTree() {
    BusyCursor busy;
    FrozenPainting frozen(m_dialogParent);
    m_tree.save();
    m_currentId = -1;
    loadTree();
    selectDefaultCategory();
}

// m_pickerOpen keeps a second tray request from opening another picker while one runs its own
// event loop; the flag drops before the choice is acted on. The root and the Trash are refused,
// and the new default is saved at once.
void CategoryController::pickDefaultCategory() {
    if (m_pickerOpen)
        return;
    std::optional<qint64> picked;
    {
        Flag open(m_pickerOpen);
        if (m_context.pickCategory) {
            picked = m_context.pickCategory(m_dialogParent, CategoryPickerDialog::Mode::SetDefault,
                                            m_model);
        } else {
            CategoryPickerDialog picker(CategoryPickerDialog::Mode::SetDefault, m_model,
                                        m_dialogParent);
            picker.exec();
            picked = picker.picked();
        }
    }
    if (!picked)
        return;
    const QModelIndex node = m_model.findByTag(*picked);
    if (!node.isValid() || m_tree.isRoot(node) || m_tree.isTrash(node))
        return;
    m_tree.setDefault(node, prompts());
    m_tree.save();
}

// A picked id of 0 counts as no choice; the clip to move is read after the picker closes. The list
// is refilled when the clip left the listed category, and a move into the Trash enables Empty
// Trash.
void CategoryController::moveLastClip() {
    if (m_pickerOpen)
        return;
    std::optional<qint64> picked;
    {
        Flag open(m_pickerOpen);
        if (m_context.pickCategory) {
            picked = m_context.pickCategory(m_dialogParent, CategoryPickerDialog::Mode::MoveClip,
                                            m_model);
        } else {
            CategoryPickerDialog picker(CategoryPickerDialog::Mode::MoveClip, m_model,
                                        m_dialogParent);
            picker.exec();
            picked = picker.picked();
        }
    }
    const std::optional<qint64> clip = m_host.selectedClipId();
    if (!picked || *picked == 0 || !clip)
        return;
    m_context.store.moveClip(*clip, *picked);
    if (*picked != m_currentId)
        m_listed = m_host.fillClipList(m_currentId);
    if (m_tree.trashId() == *picked)
        setEmptyTrashEnabled(true);
}

// The guards are undone in reverse order: the flag first, then the cursor, then the old status
// text. The moved node's new parent is expanded so it stays visible.
void CategoryController::categoryDropped(const QModelIndex &dragged, const QModelIndex &target) {
    StatusText status(m_host, u"Moving Category ...."_s);
    BusyCursor busy;
    Flag changing(m_changing);
    const QModelIndex moved = m_tree.move(dragged, target);
    if (moved.isValid())
        m_view.expand(moved.parent());
}

// The host files the dropped clips in the target node's category, by the id stored in its tag.
void CategoryController::clipsDropped(const QModelIndex &target, const QMimeData *data) {
    if (data && target.isValid())
        m_host.dropClips(m_model.tag(target), *data);
}

} // namespace vb
