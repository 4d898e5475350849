#pragma once

#include "ui/CategoryPickerDialog.h"

#include <functional>
#include <optional>

class QWidget;

namespace vb {

class CategoryTreeModel;
class WindowSystem;

// Opens the category picker for the tray's "Move Last Clip ..." (move mode,
// "Move Last Clip to ...") and "Set Default Category": at most one at a
// time, modal, released when it closes. It goes with its bottom-right
// corner at the pointer, pushed off a taskbar on any edge
// (CategoryPickerDialog::placement), with the pointer and the screen taken from the
// window system, so that the placement is the desktop's and not Qt's idea
// of it.
//
// pick() has the shape of CategoryContext::pickCategory, which the category
// controller calls and then files the clip (or sets the default).
class MoveLastClip {
public:
    using ShowModal = std::function<int(CategoryPickerDialog &picker)>;

    // `windows` must outlive the object.
    explicit MoveLastClip(WindowSystem &windows);

    // Shows the picker in `mode` over a copy of `tree` and returns the
    // picked category id (0 for the root); nothing when it was closed
    // without a pick, or when a picker is already open (no second one
    // opens).
    std::optional<qint64> pick(QWidget *parent, CategoryPickerDialog::Mode mode,
                               const CategoryTreeModel &tree);
    // pickForMove: pick() in move mode.
    std::optional<qint64> pickForMove(QWidget *parent, const CategoryTreeModel &tree) {
        return pick(parent, CategoryPickerDialog::Mode::MoveClip, tree);
    }
    bool isOpen() const { return m_open; }

    // How the shown picker is waited for; returns the dialog's result. The
    // default runs its modal loop (QDialog::exec). Tests drive it here.
    void setShowModal(ShowModal showModal) { m_showModal = std::move(showModal); }

private:
    WindowSystem &m_windows;
    ShowModal m_showModal;
    bool m_open = false;
};

} // namespace vb
