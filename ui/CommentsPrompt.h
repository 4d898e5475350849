#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vb {

// "Vellumbox Comments": asked when a rule wants comments for a clip being
// stored. A fixed-size dialog on top of all windows, centred on the screen,
// with an explanation, an empty memo that has the focus and an "OK" button.
// There is no Cancel: OK accepts, the close box (or Escape) rejects, and only
// an accepted dialog's text is kept.
class CommentsPrompt final : public QDialog {
    Q_OBJECT
public:
    static const QString CaptionText;
    static const QString PromptText;

    explicit CommentsPrompt(QWidget *parent = nullptr);

    QString comments() const;
    QPlainTextEdit *memo() const { return m_memo; }
    QPushButton *okButton() const { return m_ok; }

    // Shows the dialog modally and returns the memo's text when it closed
    // with OK; nothing otherwise. The dialog is released when it returns.
    static std::optional<QString> ask(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPlainTextEdit *m_memo = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace vb
