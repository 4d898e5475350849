/*
 * Builds the spell checker on first use, choosing its language from the saved setting, the system
 * locale or en_US, and shares it with the live highlighter and the modal spelling dialog. A
 * language change is saved and re-highlights the editor so the underlines follow the new
 * dictionary; the highlighter exists only while live checking is on.
 */
#include "ui/SpellingCommands.h"

#include "platform/SettingsKey.h"
#include "tools/SpellChecker.h"
#include "ui/SpellCheckDialog.h"
#include "ui/SpellHighlighter.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vb {

const QString SpellingCommands::LanguageKey = QStringLiteral("SpellLanguage");

SpellingCommands::SpellingCommands(SettingsKey &registry, std::function<QString()> dataDirectory,
                                   QTextEdit &editor, QWidget *window)
    : QObject(window)
    , m_registry(registry)
    , m_dataDirectory(std::move(dataDirectory))
    , m_editor(editor)
    , m_window(window) {}

SpellingCommands::~SpellingCommands() = default;

SpellChecker &SpellingCommands::checker() {
    if (!m_checker) {
        // The data directory is asked for once, here, so the words file path stays fixed for the
        // checker's life.
        m_checker = std::make_unique<SpellChecker>(
            QDir(m_dataDirectory()).filePath(SpellChecker::UserWordsFile));
        const QStringList installed = m_checker->languages();
        QString language = m_registry.value(LanguageKey);
        // The first installed candidate wins: with a saved de_DE not installed and a system fr_FR
        // installed, the result is fr_FR.
        for (const QString &candidate :
             {language, QLocale::system().name(), QStringLiteral("en_US")}) {
            if (installed.contains(candidate)) {
                language = candidate;
                break;
            }
        }
        // If no candidate matched, language still holds the saved value, so it falls back to the
        // first installed language.
        if (!installed.contains(language))
            language = installed.value(0);
        m_checker->setLanguage(language);
    }
    return *m_checker;
}

bool SpellingCommands::isLiveChecking() const {
    return !m_highlighter.isNull();
}

void SpellingCommands::setLiveChecking(bool on) {
    // A repeated on or off is ignored, so at most one highlighter is attached to the document.
    if (on == isLiveChecking())
        return;
    // Deleting the highlighter nulls the QPointer, which is what isLiveChecking reads.
    if (on)
        m_highlighter = new SpellHighlighter(checker(), m_editor.document());
    else
        delete m_highlighter.data();
}

void SpellingCommands::checkEditor() {
    SpellCheckDialog dialog(checker(), m_editor, m_window);
    dialog.exec();
    // The dialog may have changed the text or the checker's words, so the live underlines are
    // redone.
    if (m_highlighter)
        m_highlighter->rehighlight();
}

void SpellingCommands::applyLanguage(const QString &language) {
    // An unchanged choice writes no setting and skips the re-highlight.
    if (language == checker().language())
        return;
    checker().setLanguage(language);
    m_registry.setValue(LanguageKey, language);
    if (m_highlighter)
        m_highlighter->rehighlight();
}

void SpellingCommands::chooseLanguage(QWidget *parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("spellLanguageDialog"));
    dialog.setWindowTitle(QStringLiteral("Spelling Options"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Dictionary language:"), &dialog));
    auto *languages = new QComboBox(&dialog);
    languages->setObjectName(QStringLiteral("language"));
    languages->addItems(checker().languages());
    languages->setCurrentText(checker().language());
    layout->addWidget(languages);
    if (languages->count() == 0)
        layout->addWidget(new QLabel(QStringLiteral("No dictionary is installed."), &dialog));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // An empty list leaves OK with nothing to apply.
    if (dialog.exec() == QDialog::Accepted && languages->count() > 0)
        applyLanguage(languages->currentText());
}

} // namespace vb
