#pragma once

#include <QString>

#include <optional>

class QMimeData;

namespace vb {

// What the category pane asks of the rest of the main window. The main
// window implements it; CategoryController calls it from the user-interface
// thread only.
class CategoryHost {
public:
    virtual ~CategoryHost() = default;

    // Fills the clip list with the clips of a category (newest first) and
    // returns how many it lists. Id 0 (the root) lists nothing.
    virtual int fillClipList(qint64 categoryId) = 0;
    // Selects the list's first clip and shows it in the viewer.
    virtual void selectFirstClip() = 0;
    // Empties the clip list and its selection.
    virtual void clearClipList() = 0;
    // The id of the clip selected in the list, if any.
    virtual std::optional<qint64> selectedClipId() const = 0;
    // Resets the viewer to its empty Clip tab.
    virtual void resetViewer() = 0;
    // Writes the shown clip's pending edit and notes, before clips that may
    // include it are deleted.
    virtual void savePendingEdits() = 0;

    // Status bar panel 2 (temporary texts while a category loads or moves).
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString &text) = 0;

    // The progress of clips being removed in the background (Empty Trash,
    // Delete Category) beside the status panels; an empty text hides it.
    virtual void showRemovalProgress(const QString &text) = 0;
    // A store failure that ended such a removal, shown as a failing
    // command's failure is.
    virtual void showError(const QString &text) = 0;

    // While list events are suspended a selection in the tree does nothing.
    virtual bool listEventsSuspended() const = 0;

    // Clips dragged from the clip list were dropped on a category: file
    // them there. `data` is the drag's data, as the list made it.
    virtual void dropClips(qint64 categoryId, const QMimeData &data) = 0;
    // Whether drag data is a drag of clips from the clip list.
    virtual bool isClipDrag(const QMimeData &data) const = 0;
};

} // namespace vb
