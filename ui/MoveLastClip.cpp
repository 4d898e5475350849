#include "ui/MoveLastClip.h"

#include "platform/WindowSystem.h"

namespace vb {

MoveLastClip::MoveLastClip(WindowSystem &windows)
    : m_windows(windows) {}

std::optional<qint64> MoveLastClip::pick(QWidget *parent, CategoryPickerDialog::Mode mode,
                                         const CategoryTreeModel &tree) {
    if (m_open)
        return std::nullopt;
    struct Open {
        bool &flag;
        explicit Open(bool &f)
            : flag(f) {
            flag = true;
        }
        ~Open() { flag = false; }
    } open(m_open);

    CategoryPickerDialog picker(mode, tree, parent);
    // The window places itself from Qt's pointer when shown; the desktop's
    // answer is put over it before the modal loop starts.
    picker.show();
    const QPoint pointer = m_windows.pointerPosition();
    picker.move(CategoryPickerDialog::placement(picker.frameGeometry().size(), pointer,
                                                m_windows.screenGeometry(pointer),
                                                m_windows.workArea(pointer)));
    if (m_showModal)
        m_showModal(picker);
    else
        picker.exec();
    return picker.picked();
}

} // namespace vb
