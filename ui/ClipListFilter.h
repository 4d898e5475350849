#pragma once

#include "store/ListFilterWorker.h"

#include <QKeySequence>
#include <QObject>

#include <functional>

class QWidget;

namespace vb {

class ClipFilterBox;
class ClipListController;
class ClipListModel;
class ClipListView;
class ClipStore;

// What the list filter works with; everything must outlive it.
struct ClipListFilterContext {
    ClipStore &store;
    ClipListModel &model;
    ClipListView &view;
    ClipListController &clipList;
    ClipFilterBox &box;
    // The window whose key (kFocusKey) brings the keyboard to the box.
    QWidget &window;
    std::function<void(const QString &text)> showError;
};

// Type to filter: while the box holds text the clip list shows only the
// listed category's clips whose text holds it (the clip search's Text rule,
// found through the search index), newest first, and the status panel
// counts them; an empty box (Esc) lists the whole category again. The query
// runs on a ListFilterWorker, so typing never waits for it: each keystroke
// supersedes the query before it and only the newest result is shown.
// Listing another category (or the same one again, or the hotkey-only view)
// filters the new list (search results empty the box; typing over them
// filters their category again); a clip captured into a filtered list runs the
// filter again, so it shows only when it matches. Where many clips match,
// the newest of them show first and the rest join them when found; the
// status panel counts them once all are there.
class ClipListFilter final : public QObject {
    Q_OBJECT
public:
    // Ctrl+F finds within the clip; Ctrl+K and Ctrl+E are the line edits'
    // own keys on this desktop.
    static inline const QKeySequence kFocusKey{Qt::CTRL | Qt::SHIFT | Qt::Key_F};

    explicit ClipListFilter(ClipListFilterContext context, QObject *parent = nullptr);
    ~ClipListFilter() override;

    // True while a query runs whose result is still to be shown.
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    // The list shows the result of the newest query (tests and the
    // benchmark wait for it).
    void applied();

private:
    void apply();
    // Empties the box and forgets a query under way without touching the
    // list (search results have replaced it).
    void drop();
    void show(quint64 ticket, std::vector<ClipRecord> clips, bool complete,
              std::optional<QString> error);
    void listReset();

    ClipListFilterContext m_context;
    ListFilterWorker m_worker;
    quint64 m_ticket = 0;
    qint64 m_categoryId = 0;
    bool m_busy = false;
    // The newest query's first page is shown; the whole result follows.
    bool m_firstPageShown = false;
};

} // namespace vb
