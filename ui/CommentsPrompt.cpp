/*
 * Builds the comments dialog: a wrapped explanation, a memo that takes the spare height and a
 * centred OK button wired to accept, in a window fixed at 360 by 220. ask runs it modally on the
 * stack and returns the memo's text only when it is accepted. showEvent centres the dialog on its
 * screen and gives the memo the focus each time it appears.
 */
#include "ui/CommentsPrompt.h"

#include "ui/HelpTopics.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vb {

const QString CommentsPrompt::CaptionText = QStringLiteral("Vellumbox Comments");
const QString CommentsPrompt::PromptText =
    QStringLiteral("This clip matches a rule with an action to prompt for comments");

CommentsPrompt::CommentsPrompt(QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(CaptionText);
    setHelpTopic(this, HelpTopic::CommentsPrompt);
    setObjectName(QStringLiteral("CommentsPrompt"));
    // The prompt interrupts work in another program: keep it above every
    // window so it is not lost behind the one the user copied from.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto *label = new QLabel(PromptText, this);
    label->setObjectName(QStringLiteral("hintLabel"));
    label->setWordWrap(true);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("commentsEdit"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    // With auto-default off, the focused button does not become the dialog's default, so Enter is
    // not taken as OK.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);
    setFixedSize(360, 220);
    // Set again in showEvent, once the window is visible and can hold the focus.
    m_memo->setFocus();
}

QString CommentsPrompt::comments() const {
    return m_memo->toPlainText();
}

void CommentsPrompt::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Before the window is placed it may have no screen, so the primary screen is used; with
    // neither, the dialog is not moved.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The full screen geometry is used, not the available area: a 376 by 260 frame on a 1920
        // by 1080 screen goes to 772, 410.
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - frameGeometry().width() / 2,
             area.y() + area.height() / 2 - frameGeometry().height() / 2);
    }
    m_memo->setFocus();
    raise();
    activateWindow();
}

std::optional<QString> CommentsPrompt::ask(QWidget *parent) {
    // The dialog lives on the stack, so it is destroyed when ask returns, whatever the result.
    CommentsPrompt dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.comments();
}

} // namespace vb
