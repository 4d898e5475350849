/*
 * A line edit for the clip filter whose Esc and Down keys are intercepted before the line edit's
 * own handling sees them.
 */
#include "ui/ClipFilterBox.h"

#include <QKeyEvent>

namespace vb {

ClipFilterBox::ClipFilterBox(const QKeySequence &focusKey, QWidget *parent)
    : QLineEdit(parent) {
    setObjectName(QStringLiteral("clipFilterBox"));
    setPlaceholderText(
        QStringLiteral("Filter clips (%1)").arg(focusKey.toString(QKeySequence::NativeText)));
    setClearButtonEnabled(true);
}

void ClipFilterBox::keyPressEvent(QKeyEvent *event) {
    // When the box is empty, Esc passes on to the line edit's own handling; Down is always taken,
    // with or without text.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
        Q_EMIT leaveDownward();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace vb
