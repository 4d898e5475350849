#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTreeView;
class QWidget;

namespace vb {

class CategoryController;
class ClipViewer;
class Core;
class UrlCellDelegate;

// What the save, merge and export commands work with; everything must
// outlive the commands.
struct ClipOutputContext {
    Core &core;
    QWidget *parent;
    // The clip list (read through its model: the rows as shown).
    QTreeView &list;
    const UrlCellDelegate *listDelegate;
    ClipViewer &viewer;
    CategoryController &categories;
    std::function<void(const QString &text)> showError;
};

// Save As, Merge to new clip or file, and Export Category List. They share
// one save dialog: each asks for a file name with its own filters, and the
// name's extension alone decides the format. A failure is shown and leaves
// the file that was there, the list and the store as they were.
class ClipOutputCommands final : public QObject {
    Q_OBJECT
public:
    // Asks for a file name to write; empty when cancelled.
    using FileNameHook = std::function<QString(QWidget *parent, const QStringList &filters)>;

    ClipOutputCommands(ClipOutputContext context, QObject *parent = nullptr);

    // Tests answer the save dialog here; empty restores the real dialog.
    void setFileNameHook(FileNameHook hook) { m_fileName = std::move(hook); }

    // Writes what the viewer's Clip tab shows, unsaved edits included: the
    // picture, or the editor's text. Nothing while another tab is in front.
    void saveShownClip();
    // Joins the text of the selected clips into a new clip ("Merged Clip",
    // stored the way copied text is, append mode included) or a file.
    void mergeSelectedClips(bool toFile);
    void exportList();

private:
    QString askFileName(const QStringList &filters);
    // The ids and types of the selected rows, in the order shown.
    struct SelectedRow {
        qint64 clipId;
        QString type;
    };
    QList<SelectedRow> selectedRows() const;

    ClipOutputContext m_context;
    FileNameHook m_fileName;
};

} // namespace vb
