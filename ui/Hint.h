#pragma once

#include <QString>

class QAction;
class QObject;
class QWidget;

namespace vb {

// A hint is "short|long": the short part is the tooltip, the long part the
// status text the main window shows in status panel 1. A hint without a bar
// is both; either part may be empty.
void setHint(QAction *action, const QString &hint);
void setHint(QWidget *widget, const QString &hint);

// A menu or toolbar action with an object name for tests and, when given, a
// hint.
QAction *makeAction(QObject *parent, const QString &name, const QString &text,
                    const QString &hint = {});

} // namespace vb
