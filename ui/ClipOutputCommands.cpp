/*
 * Sends clips out of the program: it saves the clip shown in the viewer to a file, merges the
 * selected list rows into one text, and exports the list. Merged text goes either to a file or
 * back into the store as a new clip in the current category. Every command gets its file name from
 * askFileName, and an empty name cancels the command. Failures are passed to the context's
 * showError instead of being thrown to the caller.
 */
#include "ui/ClipOutputCommands.h"

#include "capture/CaptureEngine.h"
#include "core/Core.h"
#include "store/StoreError.h"
#include "tools/ClipMerger.h"
#include "tools/ClipSaver.h"
#include "tools/ListExporter.h"
#include "ui/CategoryController.h"
#include "ui/ClipListExportSource.h"
#include "ui/ClipListModel.h"
#include "ui/ClipViewer.h"

#include <QFileDialog>
#include <QItemSelectionModel>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>

namespace vb {

ClipOutputCommands::ClipOutputCommands(ClipOutputContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context)) {}

QString ClipOutputCommands::askFileName(const QStringList &filters) {
    // When the m_fileName callback is set, it answers instead of the dialog and gets the same
    // parent and filters.
    if (m_fileName)
        return m_fileName(m_context.parent, filters);
    // The dialog asks before an existing file is replaced.
    return QFileDialog::getSaveFileName(m_context.parent, QString(), QString(),
                                        filters.join(QStringLiteral(";;")));
}

void ClipOutputCommands::saveShownClip() {
    ClipViewer &viewer = m_context.viewer;
    // Only the clip tab has something to save; on any other tab the command does nothing.
    if (viewer.currentTab() != ClipViewer::ClipTab)
        return;
    // A picture is offered the picture filters; anything else is saved as the editor's document
    // text.
    if (viewer.isShowingPicture()) {
        const QString fileName = askFileName(ClipSaver::pictureFilters());
        if (fileName.isEmpty())
            return;
        const ShownPicture picture = viewer.shownPicture();
        if (const auto failure = ClipSaver::savePicture(fileName, picture))
            m_context.showError(*failure);
        return;
    }
    const QString fileName = askFileName(ClipSaver::textFilters());
    if (fileName.isEmpty())
        return;
    if (const auto failure = ClipSaver::saveText(fileName, *viewer.editor()->document()))
        m_context.showError(*failure);
}

QList<ClipOutputCommands::SelectedRow> ClipOutputCommands::selectedRows() const {
    const QAbstractItemModel &model = *m_context.list.model();
    QModelIndexList indexes = m_context.list.selectionModel()->selectedRows();
    // Sorting by row makes the merge follow the list from top to bottom, whatever order the rows
    // were selected in.
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<SelectedRow> rows;
    rows.reserve(indexes.size());
    for (const QModelIndex &index : indexes)
        rows.append({model.data(index, ClipListModel::ClipIdRole).toLongLong(),
                     model.index(index.row(), ClipListModel::Type).data().toString()});
    return rows;
}

void ClipOutputCommands::mergeSelectedClips(bool toFile) {
    const QList<SelectedRow> selected = selectedRows();
    if (selected.isEmpty())
        return;
    Core &core = m_context.core;
    ClipMerger merger(core.store(), core.editCache(), core.held().defFont, core.held().defSize);
    QList<ClipMerger::Row> rows;
    for (const SelectedRow &row : selected)
        rows.append({row.clipId, row.type});
    // The file name is asked for only after the merge succeeds, so a StoreError from merge shows
    // its message without a prompt.
    try {
        const ClipMerger::Result merged = merger.merge(rows);
        if (toFile) {
            const QString fileName = askFileName(ClipSaver::textFilters());
            if (fileName.isEmpty())
                return;
            if (const auto failure = merger.writeFile(fileName, merged))
                m_context.showError(*failure);
            return;
        }
        // Otherwise the merged clip is stored in the category currently selected, and the viewer
        // switches to its clip tab.
        core.capture().storeClip(
            ClipMerger::mergedClip(merged, m_context.categories.currentCategoryId()));
        m_context.viewer.showTab(ClipViewer::ClipTab);
    } catch (const StoreError &failure) {
        m_context.showError(failure.message());
    }
}

void ClipOutputCommands::exportList() {
    const QString fileName = askFileName(ListExporter::filters());
    if (fileName.isEmpty())
        return;
    const ClipListExportSource source(m_context.list, m_context.listDelegate, ClipListModel::Url);
    if (const auto failure = ListExporter::write(source, fileName))
        m_context.showError(*failure);
}

} // namespace vb
