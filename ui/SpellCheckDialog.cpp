/*
 * Walks the editor's plain text word by word and stops at the first word that is neither ignored
 * in this dialog nor accepted by the checker. It selects that word in the editor and offers the
 * checker's suggestions. Each action (Change, Change All, Ignore, Ignore All, Add) edits the
 * editor or the ignore set and then calls findNext() with the position after the handled word; a
 * change of language restarts from the beginning. m_word and m_wordStart hold the pending word; an
 * empty m_word means no word is pending, and then the word buttons are disabled.
 */
#include "ui/SpellCheckDialog.h"

#include "tools/SpellChecker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vb {

const QString SpellCheckDialog::CompleteText = QStringLiteral("The spelling check is complete.");

SpellCheckDialog::SpellCheckDialog(SpellChecker &checker, QTextEdit &editor, QWidget *parent)
    : QDialog(parent)
    , m_checker(checker)
    , m_editor(editor) {
    setObjectName(QStringLiteral("spellCheckDialog"));
    setWindowTitle(QStringLiteral("Spell Check"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    m_unknown = new QLineEdit(this);
    m_unknown->setObjectName(QStringLiteral("unknownWord"));
    m_unknown->setReadOnly(true);
    grid->addWidget(m_unknown, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Change to:"), this), 1, 0);
    m_changeTo = new QLineEdit(this);
    m_changeTo->setObjectName(QStringLiteral("changeTo"));
    grid->addWidget(m_changeTo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 2, 0, Qt::AlignTop);
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("suggestions"));
    grid->addWidget(m_suggestions, 2, 1);
    // Picking a suggestion copies it into the "Change to" field, where it can still be edited.
    connect(m_suggestions, &QListWidget::currentTextChanged, m_changeTo, &QLineEdit::setText);
    grid->addWidget(new QLabel(QStringLiteral("Language:"), this), 3, 0);
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->addItems(m_checker.languages());
    m_language->setCurrentText(m_checker.language());
    grid->addWidget(m_language, 3, 1);
    // textActivated fires only on the user's choice, not when the current text is set above.
    connect(m_language, &QComboBox::textActivated, this, &SpellCheckDialog::chooseLanguage);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    grid->addWidget(m_status, 4, 0, 1, 2);

    auto *buttons = new QVBoxLayout;
    const auto addButton = [&](const QString &caption, const QString &name, auto slot) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        // No button becomes the default by taking focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
        return button;
    };
    // Only these five depend on a pending word; Close is left out and stays enabled.
    m_wordButtons = {
        addButton(QStringLiteral("&Change"), QStringLiteral("changeButton"),
                  &SpellCheckDialog::change),
        addButton(QStringLiteral("Change A&ll"), QStringLiteral("changeAllButton"),
                  &SpellCheckDialog::changeAll),
        addButton(QStringLiteral("&Ignore"), QStringLiteral("ignoreButton"),
                  &SpellCheckDialog::ignore),
        addButton(QStringLiteral("I&gnore All"), QStringLiteral("ignoreAllButton"),
                  &SpellCheckDialog::ignoreAll),
        addButton(QStringLiteral("&Add"), QStringLiteral("addButton"), &SpellCheckDialog::addWord),
    };
    buttons->addStretch();
    addButton(QStringLiteral("Close"), QStringLiteral("closeButton"), &QDialog::reject);
    grid->addLayout(buttons, 0, 2, 5, 1);
    // The first unknown word is looked for at once, so the dialog opens on it.
    findNext(0);
}

void SpellCheckDialog::findNext(int from) {
    // The text is read afresh on each call because Change and Change All alter it between calls.
    const QString text = m_editor.toPlainText();
    m_word.clear();
    for (const auto &span : SpellChecker::wordsIn(text)) {
        // Words are judged by where they start: a word starting before `from` is skipped even if
        // it reaches past it.
        if (span.start < from)
            continue;
        const QString word = text.mid(span.start, span.length);
        if (m_ignored.contains(word) || m_checker.isCorrect(word))
            continue;
        m_word = word;
        m_wordStart = span.start;
        break;
    }
    for (QPushButton *button : std::as_const(m_wordButtons))
        button->setEnabled(!m_word.isEmpty());
    m_suggestions->clear();
    if (m_word.isEmpty()) {
        m_unknown->clear();
        m_changeTo->clear();
        // With no dictionary installed, the same empty result is reported with a different
        // message.
        m_status->setText(m_checker.hasDictionary()
                              ? CompleteText
                              : QStringLiteral("No dictionary is installed."));
        // Emitted each time a scan finds no pending word.
        Q_EMIT completed();
        return;
    }
    m_status->clear();
    QTextCursor cursor(m_editor.document());
    cursor.setPosition(m_wordStart);
    cursor.setPosition(m_wordStart + int(m_word.size()), QTextCursor::KeepAnchor);
    m_editor.setTextCursor(cursor);
    m_editor.ensureCursorVisible();
    m_unknown->setText(m_word);
    const QStringList suggestions = m_checker.suggestions(m_word);
    m_suggestions->addItems(suggestions);
    // "Change to" defaults to the first suggestion, or to the word itself when there are none, in
    // which case Change leaves the text as it is.
    m_changeTo->setText(suggestions.value(0, m_word));
    if (!suggestions.isEmpty())
        m_suggestions->setCurrentRow(0);
}

void SpellCheckDialog::replaceCurrent(const QString &with) {
    QTextCursor cursor(m_editor.document());
    cursor.setPosition(m_wordStart);
    cursor.setPosition(m_wordStart + int(m_word.size()), QTextCursor::KeepAnchor);
    // The replacement keeps the word's character format.
    cursor.insertText(with);
}

void SpellCheckDialog::change() {
    if (m_word.isEmpty())
        return;
    const QString with = m_changeTo->text();
    replaceCurrent(with);
    // The scan resumes after the replacement, so the new text is not checked again: "teh" at 10
    // changed to "the" resumes at 13, and changed to "thee" it resumes at 14.
    findNext(m_wordStart + int(with.size()));
}

void SpellCheckDialog::changeAll() {
    if (m_word.isEmpty())
        return;
    const QString word = m_word;
    const QString with = m_changeTo->text();
    const int start = m_wordStart;
    // Every later occurrence of the whole word, walked from the end so that
    // earlier positions stay valid.
    const QString text = m_editor.toPlainText();
    QList<int> starts;
    for (const auto &span : SpellChecker::wordsIn(text)) {
        // The match is exact and case-sensitive, and occurrences before the current word are left
        // alone.
        if (span.start >= start && text.mid(span.start, span.length) == word)
            starts.append(span.start);
    }
    QTextCursor cursor(m_editor.document());
    // One edit block makes all the replacements a single undo step.
    cursor.beginEditBlock();
    for (auto it = starts.crbegin(); it != starts.crend(); ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + int(word.size()), QTextCursor::KeepAnchor);
        cursor.insertText(with);
    }
    cursor.endEditBlock();
    // The scan resumes right after the first replacement, so the later replaced words are scanned
    // again as they come.
    findNext(start + int(with.size()));
}

void SpellCheckDialog::ignore() {
    if (!m_word.isEmpty())
        findNext(m_wordStart + int(m_word.size()));
}

void SpellCheckDialog::ignoreAll() {
    if (m_word.isEmpty())
        return;
    // The set lasts as long as the dialog, and a language change keeps it.
    m_ignored.insert(m_word);
    findNext(m_wordStart + int(m_word.size()));
}

void SpellCheckDialog::addWord() {
    if (m_word.isEmpty())
        return;
    // When the checker refuses the word, the scan stays on it.
    if (!m_checker.addWord(m_word)) {
        m_status->setText(QStringLiteral("The word could not be added to your dictionary."));
        return;
    }
    findNext(m_wordStart + int(m_word.size()));
}

void SpellCheckDialog::chooseLanguage(const QString &language) {
    m_checker.setLanguage(language);
    findNext(0);
}

} // namespace vb
