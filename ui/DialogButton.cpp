/*
 * Builds a push button with the given object name and auto-default off, so taking the focus never
 * makes it the dialog's default.
 */
#include "ui/DialogButton.h"

#include <QPushButton>

namespace vb {

QPushButton *makeDialogButton(const QString &text, const QString &name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace vb
