#include "ui/HelpCommands.h"

#include "ui/HelpPages.h"
#include "ui/HelpTopics.h"
#include "ui/HelpWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vb {

HelpCommands::HelpCommands(QWidget *home)
    : QObject(home)
    , m_home(home) {
    qApp->installEventFilter(this);
}

HelpCommands::~HelpCommands() {
    qApp->removeEventFilter(this);
    // Lent to a dialog that outlives the main window, the window must not
    // stay behind.
    delete m_window;
}

void HelpCommands::showContents() {
    showTopic(HelpTopic::Contents);
}

void HelpCommands::showTopic(int topic) {
    QString target = helpPageForTopic(topic);
    if (target.isEmpty())
        target = HelpPages::ContentsPage;
    showTarget(target);
}

int HelpCommands::focusedTopic() const {
    // An open pop-up menu has the keyboard; it belongs to its window.
    const QWidget *widget = QApplication::activePopupWidget();
    if (!widget)
        widget = QApplication::focusWidget();
    if (!widget)
        widget = QApplication::activeWindow();
    const int topic = helpTopicOf(widget);
    return topic != 0 ? topic : helpTopicOf(m_home);
}

bool HelpCommands::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // The filter sees the press first on its way to the window
            // (whose focus widget is then asked), or on its way to a widget
            // when it is sent to one; taking it there keeps it from
            // reaching any widget after.
            const auto *widget = qobject_cast<const QWidget *>(watched);
            const int topic = widget ? helpTopicOf(widget) : 0;
            showTopic(topic != 0 ? topic : focusedTopic());
            return true;
        }
    } else if (event->type() == QEvent::Hide && watched == m_modalOwner &&
               static_cast<QWidget *>(watched)->isWindow()) {
        moveWindowTo(m_home);
    }
    return QObject::eventFilter(watched, event);
}

void HelpCommands::showTarget(const QString &target) {
    if (!m_window) {
        const QString folder = HelpPages::findFolder();
        m_window = new HelpWindow(folder, HelpPages::candidateFolders(), m_home);
    }
    // A modal dialog blocks every window that is not its own.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == m_window)
        modal = nullptr;
    moveWindowTo(modal ? modal : m_home);
    m_window->showTarget(target);
}

void HelpCommands::moveWindowTo(QWidget *owner) {
    m_modalOwner = owner == m_home ? nullptr : owner;
    if (!m_window || m_window->parentWidget() == owner)
        return;
    const bool visible = m_window->isVisible();
    const QRect geometry = m_window->geometry();
    m_window->setParent(owner, Qt::Window);
    m_window->setGeometry(geometry);
    if (visible)
        m_window->show();
}

} // namespace vb
