#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTextEdit;
class QWidget;

namespace vb {

class SettingsKey;
class SpellChecker;
class SpellHighlighter;

// Spelling for the clip editor: "&Spell Check Clip" (the spelling dialog
// over the editor's text), live checking while `livespelling` is on, and the
// choice of language among the installed dictionaries. The language is kept
// in the settings key ("SpellLanguage"); the user's added words in a file
// of the data directory.
class SpellingCommands final : public QObject {
    Q_OBJECT
public:
    static const QString LanguageKey;

    SpellingCommands(SettingsKey &registry, std::function<QString()> dataDirectory,
                     QTextEdit &editor, QWidget *window);
    ~SpellingCommands() override;

    // The checker, made on first use with the language last chosen (or the
    // system's, or English, whichever is installed first).
    SpellChecker &checker();

    void setLiveChecking(bool on);
    bool isLiveChecking() const;
    // Opens the spelling dialog over the editor's text (modal).
    void checkEditor();
    // A small dialog with the installed languages; the choice is kept.
    void chooseLanguage(QWidget *parent);

private:
    void applyLanguage(const QString &language);

    SettingsKey &m_registry;
    std::function<QString()> m_dataDirectory;
    QTextEdit &m_editor;
    QWidget *m_window = nullptr;
    std::unique_ptr<SpellChecker> m_checker;
    QPointer<SpellHighlighter> m_highlighter;
};

} // namespace vb
