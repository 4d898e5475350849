#pragma once

#include "ui/HelpWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace vb {

// The help's commands: "&Contents" and the toolbar's help button open the
// contents; F1, anywhere in the program, opens the topic of the window or
// dialog with the focus (see setHelpTopic). F1 is handled here once for
// the whole application, through an application event filter, so no
// window handles it itself.
//
// There is one help window, made on first use and brought forward when
// asked again. While a modal dialog is open the help window is shown as
// that dialog's own window, so the dialog does not block it; it goes back
// to the main window when the dialog closes.
class HelpCommands final : public QObject {
    Q_OBJECT
public:
    // `home` is the main window: the help window's owner, and the topic
    // used where no window has one.
    explicit HelpCommands(QWidget *home);
    ~HelpCommands() override;

    void showContents();
    void showTopic(int topic);
    // The topic F1 opens with the focus where it is now.
    int focusedTopic() const;

    // The help window, once made.
    HelpWindow *window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTarget(const QString &target);
    // Gives the help window to `owner`, keeping its place and visibility.
    void moveWindowTo(QWidget *owner);

    QWidget *m_home;
    QPointer<HelpWindow> m_window;
    // The modal dialog the help window is lent to, while it is.
    QPointer<QWidget> m_modalOwner;
};

} // namespace vb
