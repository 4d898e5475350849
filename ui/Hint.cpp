/*
 * Splits a "short|long" hint into tooltip and status tip for actions and widgets, and builds named
 * actions.
 */
#include "ui/Hint.h"

#include <QAction>
#include <QWidget>

namespace vb {

namespace {

QString shortPart(const QString &hint) {
    // Only the first bar splits: "Copy|Copies|text" gives "Copy" and "Copies|text".
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString longPart(const QString &hint) {
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace

void setHint(QAction *action, const QString &hint) {
    action->setToolTip(shortPart(hint));
    action->setStatusTip(longPart(hint));
}

void setHint(QWidget *widget, const QString &hint) {
    widget->setToolTip(shortPart(hint));
    widget->setStatusTip(longPart(hint));
}

QAction *makeAction(QObject *parent, const QString &name, const QString &text,
                    const QString &hint) {
    auto *action = new QAction(text, parent);
    action->setObjectName(name);
    // Without a hint the new action's tips are left untouched.
    if (!hint.isEmpty())
        setHint(action, hint);
    return action;
}

} // namespace vb
