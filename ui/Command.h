#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QObject;

namespace vb {

// How a command's entry is enabled.
enum class CommandEnabling {
    // From the start, always.
    Always,
    // While a clip is selected in the list (the list's selection handling
    // switches every such entry together).
    ClipSelected,
    // Starts disabled; a rule of its own enables it ("&Launch URL" follows
    // the shown clip's address).
    Own,
};

// One row of a window's command table: what the entry says, its key, its
// hint, what it runs and when it is enabled. Written as a chain:
//
//     Command(u"deleteAction", u"&Delete").key(Qt::SHIFT | Qt::Key_Delete)
//         .enabled(CommandEnabling::ClipSelected).runs([this] { ... })
class Command {
public:
    Command(const QString &objectName, const QString &caption)
        : m_objectName(objectName)
        , m_caption(caption) {}

    // "short|long": the tooltip and the status text of panel 1.
    Command &hint(const QString &hint) {
        m_hint = hint;
        return *this;
    }
    Command &key(const QKeySequence &shortcut, Qt::ShortcutContext context = Qt::WindowShortcut) {
        m_shortcut = shortcut;
        m_shortcutContext = context;
        return *this;
    }
    Command &icon(const QIcon &icon) {
        m_icon = icon;
        return *this;
    }
    // A check mark, set to start with when `checked`.
    Command &checkable(bool checked = false) {
        m_checkable = true;
        m_checked = checked;
        return *this;
    }
    Command &enabled(CommandEnabling enabling) {
        m_enabling = enabling;
        return *this;
    }
    Command &runs(std::function<void()> run) {
        m_run = std::move(run);
        return *this;
    }

    CommandEnabling enabling() const { return m_enabling; }
    // The entry as a QAction owned by `owner`.
    QAction *makeAction(QObject *owner) const;

private:
    QString m_objectName;
    QString m_caption;
    QString m_hint;
    QKeySequence m_shortcut;
    Qt::ShortcutContext m_shortcutContext = Qt::WindowShortcut;
    QIcon m_icon;
    bool m_checkable = false;
    bool m_checked = false;
    CommandEnabling m_enabling = CommandEnabling::Always;
    std::function<void()> m_run;
};

} // namespace vb
