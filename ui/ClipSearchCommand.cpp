#include "ui/ClipSearchCommand.h"

#include "store/StoreError.h"
#include "ui/ClipListModel.h"
#include "ui/ClipSearchDialog.h"
#include "ui/ClipViewer.h"

#include <QApplication>

#include <algorithm>
#include <utility>

namespace vb {

namespace {

constexpr qint64 kProgressEvery = 500;

} // namespace

ClipSearchCommand::ClipSearchCommand(ClipSearchContext context)
    : m_context(std::move(context))
    , m_worker(m_context.store,
               [this](quint64 ticket, QList<qint64> ids, std::optional<QString> error) {
                   // On the worker's thread: the list changes on the window's.
                   QMetaObject::invokeMethod(
                       &m_receiver,
                       [this, ticket, ids = std::move(ids), error = std::move(error)] {
                           complete(ticket, ids, error);
                       },
                       Qt::QueuedConnection);
               }) {
    // Anything else listed (a category, a refresh, another search) ends the
    // search under way; so does a sort or a large removal of the rows
    // listed, after which the rest could not join below them: the rows then
    // listed are counted.
    const auto endSearch = [this] {
        if (m_listing || !isCompleting())
            return;
        drop();
        if (m_context.model.showsSearchResults())
            m_context.showListStatus(m_context.model.statusText());
    };
    QObject::connect(&m_context.model, &QAbstractItemModel::modelReset, &m_receiver, endSearch);
    QObject::connect(&m_context.model, &QAbstractItemModel::layoutChanged, &m_receiver, endSearch);
}

ClipSearchCommand::~ClipSearchCommand() = default;

void ClipSearchCommand::drop() {
    if (m_pendingTicket == 0)
        return;
    m_worker.cancel();
    m_pendingTicket = 0;
    m_shownRows.clear();
}

void ClipSearchCommand::open() {
    m_context.suspendListEvents(true);
    {
        ClipSearchDialog dialog([this](const QString &text, SearchField field,
                                       bool all) { return search(text, field, all); },
                                m_context.showInformation, m_context.window);
        dialog.exec();
    }
    m_context.suspendListEvents(false);
}

int ClipSearchCommand::search(const QString &text, SearchField field, bool allCategories) {
    drop();
    ClipSearchQuery query{field, text, std::nullopt};
    if (!allCategories)
        query.categoryId = m_context.currentCategoryId();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<qint64> found;
    const auto list = [this](const QList<qint64> &ids) {
        m_listing = true;
        m_context.model.showSearchResults(m_context.store, ids);
        m_listing = false;
    };
    try {
        // Whether anything matches, and the first rows, are known long
        // before the whole result of a common text.
        found =
            ClipSearch(m_context.store)
                .findOldest(query, m_firstRowCount, ClipSearch::Route::Auto, [this](qint64 tested) {
                    // A scan of many clips shows how far it
                    // has come.
                    if (tested % kProgressEvery == 1) {
                        m_context.showListStatus(
                            QStringLiteral("Searching Item %1        ").arg(tested));
                        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    }
                });
        list(found);
    } catch (const StoreError &failure) {
        QApplication::restoreOverrideCursor();
        list({});
        m_context.showListStatus(m_context.model.statusText());
        m_context.showError(failure.message());
        return 0;
    }
    QApplication::restoreOverrideCursor();
    if (found.size() < m_firstRowCount) {
        m_context.showListStatus(m_context.model.statusText());
    } else {
        m_shownRows = found;
        m_pendingTicket = m_worker.start(query);
        m_context.showListStatus(QString());
    }
    const int rows = m_context.model.rowCount();
    if (rows > 0 && field == SearchField::Comments)
        m_context.viewer.showTab(ClipViewer::CommentsTab);
    return rows;
}

void ClipSearchCommand::complete(quint64 ticket, const QList<qint64> &ids,
                                 const std::optional<QString> &error) {
    if (ticket != m_pendingTicket)
        return;
    const QList<qint64> shown = std::exchange(m_shownRows, {});
    m_pendingTicket = 0;
    if (error) {
        m_context.showListStatus(m_context.model.statusText());
        m_context.showError(*error);
        return;
    }
    if (ids.size() >= shown.size() && std::equal(shown.cbegin(), shown.cend(), ids.cbegin())) {
        // The rows shown begin the whole result: the rest joins below them,
        // and the selection and the clip in the viewer stay.
        m_context.model.appendSearchResults(ids.mid(shown.size()));
    } else {
        // The clips changed meanwhile (a delete, a capture): the whole
        // result replaces the rows.
        m_listing = true;
        m_context.model.showSearchResults(m_context.store, ids);
        m_listing = false;
    }
    m_context.showListStatus(m_context.model.statusText());
}

} // namespace vb
