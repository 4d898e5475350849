#pragma once

#include <QDialog>
#include <QSet>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace vb {

class SpellChecker;

// The spelling check of the editor's text: each word the checker does not
// know is selected in the editor in turn, with suggestions; Change and
// Change All put the "Change to" text in its place (All: every later
// occurrence too), Ignore and Ignore All pass it by (All: for the rest of
// this check), Add puts it in the user's words. The language can be changed
// midway; the check then starts again from the top. At the end the dialog
// says so and closes.
class SpellCheckDialog final : public QDialog {
    Q_OBJECT
public:
    static const QString CompleteText;

    SpellCheckDialog(SpellChecker &checker, QTextEdit &editor, QWidget *parent = nullptr);

    // The word shown as unknown now; empty when the check is over.
    QString currentWord() const { return m_word; }

    void change();
    void changeAll();
    void ignore();
    void ignoreAll();
    void addWord();

Q_SIGNALS:
    // The check went through the whole text.
    void completed();

private:
    // Finds the next unknown word from `from` on, selects it and shows it;
    // at the end of the text, reports the check complete.
    void findNext(int from);
    void replaceCurrent(const QString &with);
    void chooseLanguage(const QString &language);

    SpellChecker &m_checker;
    QTextEdit &m_editor;
    QSet<QString> m_ignored;
    QString m_word;
    int m_wordStart = 0;
    QLabel *m_status = nullptr;
    QLineEdit *m_unknown = nullptr;
    QLineEdit *m_changeTo = nullptr;
    QListWidget *m_suggestions = nullptr;
    QComboBox *m_language = nullptr;
    QList<QPushButton *> m_wordButtons;
};

} // namespace vb
