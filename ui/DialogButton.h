#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace vb {

// A dialog's push button with an object name for tests, which does not
// become the default button when it takes the focus (the dialog decides
// which button Enter presses).
QPushButton *makeDialogButton(const QString &text, const QString &name, QWidget *parent);

} // namespace vb
