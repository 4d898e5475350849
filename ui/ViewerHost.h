#pragma once

#include <QString>

#include <optional>

namespace vb {

// The clip of the list row the viewer is to show: its id and its Type text
// exactly as the list shows it.
struct ViewerClip {
    qint64 id = 0;
    QString type;
};

// What the clip viewer asks of the main window. The main window implements
// it; ClipViewer calls it from the user-interface thread only, and never
// keeps what it returns beyond the call.
class ViewerHost {
public:
    virtual ~ViewerHost() = default;

    // The clip of the first selected list row, or nothing with no row selected.
    virtual std::optional<ViewerClip> selectedClip() const = 0;
    // While list events are suspended (start-up, shutdown) a viewer reset
    // changes nothing.
    virtual bool listEventsSuspended() const = 0;
    // True while list rows are being dragged: the viewer neither shows a
    // clip nor resets meanwhile.
    virtual bool listDragInProgress() const = 0;
    // Forgets which row the viewer shows, so the next click on any row shows
    // its clip again.
    virtual void resetShownRow() = 0;
    // True until the main window's first activation has run; the editor
    // toolbar does not take the focus for the editor before that.
    virtual bool firstActivationPending() const = 0;
    // The data directory (no trailing separator), where the Reformat undo
    // copy bak.tmp lives.
    virtual QString dataDirectory() const = 0;
    // Shows a failure's text in the standard error box.
    virtual void showError(const QString &text) = 0;
};

} // namespace vb
