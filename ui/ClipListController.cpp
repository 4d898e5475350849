/*
 * Drives the clip list: it loads the model for a category, keeps the status count current, shows
 * the selected clip in the viewer, and runs the list's commands (delete, sort, filter, drop,
 * launch). Store steps run through guarded(), which hands them to runGuarded together with the
 * context's showError. Commands that take rows out of the list go through takeSelectedRows, which
 * calls the store once for the selected ids, then removes those rows and resets the viewer.
 * m_shownRow remembers which row's clip the viewer shows, so a repeat click does not reload it;
 * any change that may shift rows sets it to -1.
 */
#include "ui/ClipListController.h"

#include "capture/CaptureFlags.h"
#include "capture/CaptureHost.h"
#include "capture/ClipFilter.h"
#include "store/ClipStore.h"
#include "ui/CategoryController.h"
#include "ui/ClipListModel.h"
#include "ui/ClipListView.h"
#include "ui/ClipViewer.h"
#include "ui/Guarded.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTimer>

#include <algorithm>

namespace vb {

namespace {

// The hourglass pointer for as long as the scope lasts.
class WaitCursor {
public:
    // Qt stacks override cursors, so each set must be matched by exactly one restore; copying is
    // deleted so that no copy can restore twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

ClipListController::ClipListController(ClipListContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context)) {
    // A zero-interval single-shot timer defers showing the clip until control returns to the event
    // loop, after the caller's new current index has taken effect; several start() calls in one
    // pass still show the clip only once.
    m_showSoon = new QTimer(this);
    m_showSoon->setSingleShot(true);
    m_showSoon->setInterval(0);
    connect(m_showSoon, &QTimer::timeout, this, &ClipListController::showSelectedClip);

    ClipListView &view = m_context.view;
    connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ClipListController::updateSelectionActions);
    connect(&view, &QAbstractItemView::clicked, this, &ClipListController::showSelectedClip);
    connect(&view, &ClipListView::navigated, this, &ClipListController::showSelectedClip);
    // The pop-up acts on the row the click selected: its clip is shown first.
    connect(&view, &ClipListView::popupAboutToOpen, this, &ClipListController::showSelectedClip);
    connect(&view, &ClipListView::deleteRequested, this, [this] {
        deleteSelectedClips();
        m_shownRow = -1;
    });
    connect(&view, &ClipListView::dragFinished, this, [this] { m_shownRow = -1; });
    // Rows leaving or joining the list update the count in status panel 3.
    for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(&m_context.model, signal, this, [this] {
            if (!m_context.listEventsSuspended())
                refreshStatus();
        });
}

int ClipListController::fill(qint64 categoryId) {
    // m_hotkeyItemsOnly is passed on every load, so toggling it takes effect at the next fill.
    m_context.model.load(m_context.store, categoryId, m_hotkeyItemsOnly);
    // New rows: the next click shows its clip whatever row it lands on.
    m_shownRow = -1;
    refreshStatus();
    return m_context.model.rowCount();
}

void ClipListController::selectFirst() {
    // An empty list leaves both the selection and the viewer as they are.
    if (m_context.model.rowCount() == 0)
        return;
    m_context.view.setCurrentIndex(m_context.model.index(0, 0));
    m_shownRow = -1;
    m_showSoon->start();
}

void ClipListController::clear() {
    m_context.model.clear();
    refreshStatus();
}

std::optional<qint64> ClipListController::selectedClipId() const {
    const int first = m_context.view.firstSelectedRow();
    // firstSelectedRow returns -1 when nothing is selected.
    if (first < 0)
        return std::nullopt;
    return m_context.model.clipIdAt(first);
}

std::optional<ViewerClip> ClipListController::selectedClip() const {
    const int first = m_context.view.firstSelectedRow();
    if (first < 0)
        return std::nullopt;
    return ViewerClip{m_context.model.clipIdAt(first), m_context.model.typeAt(first)};
}

bool ClipListController::isDragging() const {
    return m_context.view.isDragging();
}

bool ClipListController::isClipDrag(const QMimeData &data) const {
    return data.hasFormat(ClipListModel::kClipDragFormat);
}

void ClipListController::dropClips(qint64 categoryId) {
    // The tree has already refused the root and the current category.
    guarded([this, categoryId] {
        takeSelectedRows([this, categoryId](std::span<const qint64> clipIds) {
            m_context.store.moveClips(clipIds, categoryId);
        });
    });
    // Clips dropped on the Trash give it something to empty.
    if (categoryId == m_context.categories.trashCategoryId())
        m_context.categories.setEmptyTrashEnabled(true);
    m_shownRow = -1;
}

void ClipListController::clipStored(const StoredClip &clip) {
    // A clip stored into another category changes nothing here. Whether or not a row was inserted,
    // the top row becomes current and is shown once the event loop turns.
    if (m_context.model.categoryId() != clip.catId)
        return;
    if (clip.inserted)
        m_context.model.insertClipAtTop(clip);
    m_context.view.selectionModel()->clearSelection();
    m_context.view.setCurrentIndex(m_context.model.index(0, 0));
    m_shownRow = -1;
    m_showSoon->start();
}

// ---------------------------------------------------------------- commands

void ClipListController::showSelectedClip() {
    const int row = m_context.view.firstSelectedRow();
    const QString url = urlOfRow(row);
    ClipViewer &viewer = m_context.viewer;
    // Reloading is skipped when the same row is shown again, but launch-on-select below still
    // runs, so clicking the shown row again reopens its address.
    if (row >= 0 && row != m_shownRow) {
        m_context.launchUrl.setEnabled(!url.isEmpty());
        // Show the clip and stay on the tab the user was on.
        const int tab = viewer.currentTab();
        {
            WaitCursor busy;
            viewer.showSelectedClip();
        }
        if (tab != viewer.currentTab())
            viewer.showTab(tab);
    }
    m_shownRow = row;
    if (m_context.launchOnSelect.isChecked() && !url.isEmpty())
        m_context.openAddress(url);
}

void ClipListController::deleteSelectedClips() {
    const int firstRow = m_context.view.firstSelectedRow();
    if (firstRow < 0)
        return;
    CategoryController &categories = m_context.categories;
    const std::optional<qint64> trash = categories.trashCategoryId();
    // Deleting from inside the Trash removes the clips for good through the category controller;
    // deleting anywhere else moves them to the Trash.
    const bool inTrash = trash && m_context.model.categoryId() == *trash;
    // An edit or notes still pending for the shown clip are written before
    // the clip can go (the viewer's reset below would write them after).
    m_context.viewer.saveClip();
    m_context.viewer.saveNotes();
    // Set while rows are taken out, so the selection changes their removal causes do not reach
    // updateSelectionActions until the explicit call at the end.
    m_deleting = true;
    guarded([&] {
        takeSelectedRows([&](std::span<const qint64> clipIds) {
            if (inTrash) {
                categories.deleteTrashedClips(QList<qint64>(clipIds.begin(), clipIds.end()));
            } else if (trash) {
                m_context.store.moveClips(clipIds, *trash);
                categories.setEmptyTrashEnabled(true);
            }
        });
    });
    m_deleting = false;
    // The same text copied again is to be captured again.
    m_context.flags.lastClipText.clear();
    refreshStatus();
    if (inTrash && m_context.model.rowCount() == 0)
        categories.setEmptyTrashEnabled(false);
    const int rows = m_context.model.rowCount();
    if (rows > 0) {
        ClipListView &view = m_context.view;
        // The row that took the first deleted row's place is selected, or row 0 when the deletion
        // reached the end. Example: deleting rows 3 to 5 of 10 leaves 7 rows and selects row 3;
        // deleting rows 8 and 9 leaves 8 rows, and 8 is not below 8, so row 0 is selected.
        const QModelIndex next = m_context.model.index(firstRow < rows ? firstRow : 0, 0);
        view.selectionModel()->select(next, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
        view.setCurrentIndex(next);
        view.scrollTo(next);
        view.setFocus();
        showSelectedClip();
    }
    updateSelectionActions();
    m_shownRow = -1;
}

void ClipListController::selectAll() {
    m_context.view.selectAll();
}

void ClipListController::toggleHotkeyItemsOnly() {
    m_hotkeyItemsOnly = !m_hotkeyItemsOnly;
    const qint64 category = m_context.model.categoryId();
    m_context.viewer.resetViewer();
    // The same category is reloaded with the flipped flag, after the viewer has been reset.
    guarded([this, category] { fill(category); });
    m_shownRow = -1;
}

void ClipListController::sortByColumn(int column) {
    // Columns 0 to 5 sort by themselves, and any other value, such as -1, sorts by key 6. Picking
    // the same key again flips the direction; a new key keeps the current direction. Example:
    // sorting by column 2 twice sorts it one way, then the other.
    const int key = column >= 0 && column <= 5 ? column : 6;
    if (key == m_sortKey)
        m_sortDescending = !m_sortDescending;
    m_sortKey = key;
    {
        WaitCursor busy;
        guarded([this] { m_context.model.sortRows(m_context.store, m_sortKey, m_sortDescending); });
    }
    m_shownRow = -1;
}

void ClipListController::filterSelectedClips() {
    ClipListModel &model = m_context.model;
    QList<ClipFilter::Row> rows;
    for (const int row : m_context.view.selectedRowsAscending()) {
        // For each selected row, in ascending order, the rules receive the clip id and the name,
        // window, type and address cells.
        rows.append({model.clipIdAt(row), model.cellAt(row, ClipListModel::Name),
                     model.cellAt(row, ClipListModel::Window),
                     model.cellAt(row, ClipListModel::Type),
                     model.cellAt(row, ClipListModel::Url)});
    }
    if (rows.isEmpty())
        return;
    // The moved clips leave the list together once the rules have run (or
    // stopped on a failure).
    std::vector<qint64> moved;
    guarded([&] {
        ClipFilter(m_context.store, m_context.rules)
            .run(rows, model.categoryId(), m_context.categories.defaultCategoryId().value_or(0),
                 [&moved](const ClipFilter::Move &move) { moved.push_back(move.clipId); });
    });
    if (!moved.empty()) {
        // The ids are sorted so each list row can be tested with binary_search; rows are scanned
        // in order, so leaving ends up ascending, as removeClipRows receives it.
        std::sort(moved.begin(), moved.end());
        const std::vector<qint64> &ids = model.clipIds();
        std::vector<int> leaving;
        for (size_t row = 0; row < ids.size(); ++row)
            if (std::binary_search(moved.cbegin(), moved.cend(), ids[row]))
                leaving.push_back(static_cast<int>(row));
        model.removeClipRows(leaving);
        refreshStatus();
    }
    // The viewer is reset even when no rule moved anything.
    m_context.viewer.resetViewer();
    m_shownRow = -1;
}

void ClipListController::launchSelectedClipUrl() {
    const QString url = urlOfRow(m_context.view.firstSelectedRow());
    if (!url.isEmpty())
        m_context.openAddress(url);
}

void ClipListController::updateSelectionActions() {
    if (m_context.listEventsSuspended() || m_deleting)
        return;
    const bool any = m_context.view.selectionModel()->hasSelection();
    // The launch action is only disabled here, when nothing is selected; showSelectedClip enables
    // it for a row that has an address.
    m_context.selectionChanged(any);
    if (!any)
        m_context.launchUrl.setEnabled(false);
}

QString ClipListController::urlOfRow(int row) const {
    if (row < 0 || row >= m_context.model.rowCount())
        return {};
    // trimmed() makes an address made only of spaces count as no address.
    return m_context.model.index(row, ClipListModel::Url).data().toString().trimmed();
}

void ClipListController::refreshStatus() {
    m_context.showListStatus(m_context.model.statusText());
}

// ---------------------------------------------------------------- helpers

void ClipListController::takeSelectedRows(
    const std::function<void(std::span<const qint64> clipIds)> &all) {
    // All ids are read before any row is removed, because removing a row shifts the rows after it.
    const std::vector<int> rows = m_context.view.selectedRowsAscending();
    if (rows.empty())
        return;
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (const int row : rows)
        ids.push_back(m_context.model.clipIdAt(row));
    // One store call for the whole selection: it either happens or, on a
    // failure, leaves every row where it was.
    all(ids);
    m_context.model.removeClipRows(rows);
    m_context.viewer.resetViewer();
    refreshStatus();
}

bool ClipListController::guarded(const std::function<void()> &step) {
    // Returns runGuarded's result; the callers here ignore it and leave the reporting to
    // showError.
    return runGuarded(step, m_context.showError);
}

} // namespace vb
