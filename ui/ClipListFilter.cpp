#include "ui/ClipListFilter.h"

#include "ui/ClipFilterBox.h"
#include "ui/ClipListController.h"
#include "ui/ClipListModel.h"
#include "ui/ClipListView.h"

#include <QItemSelectionModel>
#include <QShortcut>
#include <QSignalBlocker>

namespace vb {

ClipListFilter::ClipListFilter(ClipListFilterContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_worker(m_context.store, [this](quint64 ticket, std::vector<ClipRecord> clips, bool complete,
                                       std::optional<QString> error) {
        // Runs on the worker's thread: the list is changed on the
        // window's.
        QMetaObject::invokeMethod(
            this,
            [this, ticket, complete, clips = std::move(clips), error = std::move(error)]() mutable {
                show(ticket, std::move(clips), complete, std::move(error));
            },
            Qt::QueuedConnection);
    }) {
    connect(&m_context.box, &QLineEdit::textChanged, this, &ClipListFilter::apply);
    connect(&m_context.box, &ClipFilterBox::leaveDownward, this,
            [this] { m_context.view.setFocus(Qt::TabFocusReason); });
    auto *focusKey = new QShortcut(kFocusKey, &m_context.window);
    connect(focusKey, &QShortcut::activated, this, [this] {
        m_context.box.setFocus(Qt::ShortcutFocusReason);
        m_context.box.selectAll();
    });
    connect(&m_context.model, &QAbstractItemModel::modelReset, this, &ClipListFilter::listReset);
    // A captured clip joined the top of a filtered list: filter it again.
    connect(&m_context.model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_context.model.isFiltered())
            apply();
    });
}

ClipListFilter::~ClipListFilter() = default;

void ClipListFilter::drop() {
    m_worker.cancel();
    ++m_ticket;
    m_busy = false;
    const QSignalBlocker quiet(&m_context.box);
    m_context.box.clear();
}

void ClipListFilter::apply() {
    const QString text = m_context.box.text();
    if (text.isEmpty()) {
        m_worker.cancel();
        ++m_ticket;
        m_busy = false;
        if (m_context.model.isFiltered()) {
            m_context.clipList.fill(m_context.model.categoryId());
            m_context.clipList.selectFirst();
        }
        return;
    }
    if (m_context.model.showsSearchResults()) {
        // Typing over search results filters their category: listing it
        // again runs the filter (listReset).
        m_context.clipList.fill(m_context.model.categoryId());
        return;
    }
    m_categoryId = m_context.model.categoryId();
    m_busy = true;
    m_firstPageShown = false;
    // The list reads the rows it shows itself: only the ids are wanted.
    m_ticket = m_worker.start(
        {text, m_categoryId, std::nullopt, m_context.clipList.hotkeyItemsOnly(), -1, false});
}

void ClipListFilter::show(quint64 ticket, std::vector<ClipRecord> clips, bool complete,
                          std::optional<QString> error) {
    if (ticket != m_ticket)
        return;
    if (complete)
        m_busy = false;
    // The list moved on to search results or another category meanwhile.
    if (m_context.model.showsSearchResults() || m_context.model.categoryId() != m_categoryId)
        return;
    if (error) {
        m_context.showError(*error);
        return;
    }
    QItemSelectionModel &selection = *m_context.view.selectionModel();
    if (!m_firstPageShown) {
        m_context.model.showFilteredClips(clips);
        m_context.clipList.forgetShownRow();
        m_context.clipList.selectFirst();
    } else {
        // The whole result begins with the page shown: its rows, the
        // selection and the clip in the viewer stay as they are.
        const QModelIndexList selected = selection.selectedRows();
        const int current = m_context.view.currentIndex().row();
        QList<int> rows;
        for (const QModelIndex &index : selected)
            rows.append(index.row());
        m_context.model.showFilteredClips(clips);
        for (const int row : rows)
            selection.select(m_context.model.index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (current >= 0)
            selection.setCurrentIndex(m_context.model.index(current, 0),
                                      QItemSelectionModel::NoUpdate);
    }
    m_firstPageShown = !complete;
    if (complete) {
        m_context.clipList.refreshStatus();
        Q_EMIT applied();
    }
}

void ClipListFilter::listReset() {
    // Search results replace the list, filtered or not: the box lets go.
    if (m_context.model.showsSearchResults()) {
        if (!m_context.box.text().isEmpty() || m_busy)
            drop();
        return;
    }
    // A category was listed afresh while the box holds text.
    if (!m_context.model.isFiltered() && !m_context.box.text().isEmpty())
        apply();
}

} // namespace vb
