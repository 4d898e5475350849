/*
 * Turns one Command table row into a QAction, applying only the icon, key and check mark that were
 * set.
 */
#include "ui/Command.h"

#include "ui/Hint.h"

#include <QAction>

namespace vb {

QAction *Command::makeAction(QObject *owner) const {
    QAction *action = vb::makeAction(owner, m_objectName, m_caption, m_hint);
    if (!m_icon.isNull())
        action->setIcon(m_icon);
    if (!m_shortcut.isEmpty()) {
        action->setShortcut(m_shortcut);
        action->setShortcutContext(m_shortcutContext);
    }
    if (m_checkable) {
        action->setCheckable(true);
        action->setChecked(m_checked);
    }
    // ClipSelected and Own entries both start disabled; other code enables them.
    action->setEnabled(m_enabling == CommandEnabling::Always);
    if (m_run)
        QObject::connect(action, &QAction::triggered, owner, [run = m_run] { run(); });
    return action;
}

} // namespace vb
