#pragma once

#include "ui/ViewerHost.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <span>

class QAction;
class QMimeData;
class QTimer;

namespace vb {

class CategoryController;
class ClipListModel;
class ClipListView;
class ClipStore;
class ClipViewer;
class RuleEngine;
struct CaptureFlags;
struct StoredClip;

// What the clip list's commands work with. Everything must outlive the
// controller.
struct ClipListContext {
    ClipStore &store;
    RuleEngine &rules;
    CaptureFlags &flags;
    CategoryController &categories;
    ClipListView &view;
    ClipListModel &model;
    ClipViewer &viewer;
    // "&Launch URL" (its button follows it) and "Launch &URL on Select".
    QAction &launchUrl;
    QAction &launchOnSelect;
    // Opens an address, explaining a refusal.
    std::function<void(const QString &address)> openAddress;
    // Status panel 3: the listed category and its count.
    std::function<void(const QString &text)> showListStatus;
    std::function<void(const QString &text)> showError;
    // While list events are suspended the selection handling does nothing.
    std::function<bool()> listEventsSuspended;
    // The selection changed: the window enables the commands that need a
    // selected clip (`any` when one is selected).
    std::function<void(bool any)> selectionChanged;
};

// The clip list's commands and state: listing a category, showing the
// selected clip, deleting, dragging onto a category, sorting, "&HotKey Items
// Only", filtering the selected clips through the rules, and the capture's
// new rows. The selected clip is always the clip of the first selected row.
//
// Store failures are shown through the context and end the command. A
// delete or a move of the selection is one store call: a failure leaves
// every selected clip as it was. Rows the rules filed before a failure stay
// filed.
class ClipListController final : public QObject {
    Q_OBJECT
public:
    ClipListController(ClipListContext context, QObject *parent = nullptr);

    // Lists a category's clips (newest first); returns how many.
    int fill(qint64 categoryId);
    // Selects the first row and shows its clip once the event loop runs.
    void selectFirst();
    void clear();
    // The clip of the first selected row.
    std::optional<qint64> selectedClipId() const;
    std::optional<ViewerClip> selectedClip() const;
    bool isDragging() const;
    bool isClipDrag(const QMimeData &data) const;
    // Files the selected rows' clips in a category (a drop on the tree).
    void dropClips(qint64 categoryId);
    // A captured clip: a new one joins the top of the list when its
    // category is listed; the top row is selected and shown.
    void clipStored(const StoredClip &clip);
    // The viewer no longer shows the row it showed: the next click shows it.
    void forgetShownRow() { m_shownRow = -1; }

    // -- commands --
    // Shows the first selected row's clip unless it is shown already, on
    // the tab the user was on; launches its address with "Launch URL on
    // Select".
    void showSelectedClip();
    // Moves the selected clips to the Trash, or deletes them for good in
    // the Trash; the row that took the first one's place is selected next.
    void deleteSelectedClips();
    void selectAll();
    void toggleHotkeyItemsOnly();
    // Sorts by a column: the same column again flips the direction.
    void sortByColumn(int column);
    // Runs the rules over the selected clips and files them where a rule says.
    void filterSelectedClips();
    void launchSelectedClipUrl();
    // The selection changed (nothing while list events are suspended or a
    // delete runs).
    void updateSelectionActions();

    int sortKey() const { return m_sortKey; }
    bool sortDescending() const { return m_sortDescending; }
    bool hotkeyItemsOnly() const { return m_hotkeyItemsOnly; }
    // The trimmed URL cell of a row; empty for no row.
    QString urlOfRow(int row) const;
    void refreshStatus();

private:
    // Runs `all` once on the selected rows' clip ids (in list order), then
    // takes the rows out of the list; when `all` throws, the rows stay.
    void takeSelectedRows(const std::function<void(std::span<const qint64> clipIds)> &all);
    bool guarded(const std::function<void()> &step);

    ClipListContext m_context;
    // The sort (key 0 name ... 6 hotkey; not saved), the row whose clip the
    // viewer shows (-1 none), a delete in progress.
    int m_sortKey = 0;
    bool m_sortDescending = false;
    int m_shownRow = -1;
    bool m_deleting = false;
    bool m_hotkeyItemsOnly = false;
    // A stored clip is shown once the capture yields to the event loop: of
    // a burst of copies stored together, only the last is drawn.
    QTimer *m_showSoon = nullptr;
};

} // namespace vb
