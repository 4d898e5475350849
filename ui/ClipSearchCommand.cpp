#include "ui/ClipSearchCommand.h"

#include "store/StoreError.h"
#include "ui/ClipListModel.h"
#include "ui/ClipSearchDialog.h"
#include "ui/ClipViewer.h"

#include <QApplication>

namespace vb {

namespace {

constexpr qint64 kProgressEvery = 500;

} // namespace

ClipSearchCommand::ClipSearchCommand(ClipSearchContext context)
    : m_context(std::move(context)) {}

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
    ClipSearchQuery query{field, text, std::nullopt};
    if (!allCategories)
        query.categoryId = m_context.currentCategoryId();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<qint64> found;
    try {
        found =
            ClipSearch(m_context.store).find(query, ClipSearch::Route::Auto, [this](qint64 tested) {
                // A scan of many clips shows how far it has come.
                if (tested % kProgressEvery == 1) {
                    m_context.showListStatus(
                        QStringLiteral("Searching Item %1        ").arg(tested));
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                }
            });
        m_context.model.showSearchResults(m_context.store, found);
    } catch (const StoreError &failure) {
        QApplication::restoreOverrideCursor();
        m_context.model.showSearchResults(m_context.store, {});
        m_context.showListStatus(m_context.model.statusText());
        m_context.showError(failure.message());
        return 0;
    }
    QApplication::restoreOverrideCursor();
    m_context.showListStatus(m_context.model.statusText());
    const int rows = m_context.model.rowCount();
    if (rows > 0 && field == SearchField::Comments)
        m_context.viewer.showTab(ClipViewer::CommentsTab);
    return rows;
}

} // namespace vb
