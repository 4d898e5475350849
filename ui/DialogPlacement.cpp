/*
 * Centres a dialog on its parent's top-level window, or on the available area of the screen when
 * it has no parent or that position would not fit on the screen.
 */
#include "ui/DialogPlacement.h"

#include <QScreen>
#include <QWidget>

namespace vb {

void centreOnParentOrScreen(QWidget &dialog) {
    QWidget *parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QScreen *screen = parent ? parent->screen() : dialog.screen();
    // With no screen to measure against, the dialog stays where it is.
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = dialog.frameGeometry();
    if (parent)
        frame.moveCenter(parent->frameGeometry().center());
    if (!parent || !available.contains(frame))
        frame.moveCenter(available.center());
    dialog.move(frame.topLeft());
}

} // namespace vb
