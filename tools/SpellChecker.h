#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

struct Hunhandle;

namespace vb {

// Spelling through Hunspell with the dictionaries installed on the system,
// plus the user's own words, kept one a line in a file of the data
// directory (added words are appended there and known in every language).
class SpellChecker {
public:
    // Where the system keeps its dictionaries (NAME.aff with NAME.dic).
    static QStringList defaultDictionaryFolders();
    static const QString UserWordsFile;

    // `userWordsPath` may name a file that does not exist yet.
    explicit SpellChecker(const QString &userWordsPath,
                          const QStringList &dictionaryFolders = defaultDictionaryFolders());
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // The installed dictionaries' languages ("en_US", ...), sorted.
    QStringList languages() const;
    // Loads a language's dictionary; false (and no dictionary) when it is
    // not installed or cannot be read.
    bool setLanguage(const QString &language);
    QString language() const { return m_language; }
    bool hasDictionary() const { return m_handle != nullptr; }

    // True for a known word, and for anything without a dictionary to ask
    // (nothing is marked wrong then).
    bool isCorrect(const QString &word) const;
    QStringList suggestions(const QString &word) const;
    // The words of a text to check, as (start, length): runs of letters
    // with inner apostrophes, leaving out anything holding a digit.
    struct WordSpan {
        int start = 0;
        int length = 0;
    };
    static QList<WordSpan> wordsIn(const QString &text);

    // Adds a word to the user's words (the file and the loaded dictionary);
    // false when the file could not be written.
    bool addWord(const QString &word);

private:
    struct HandleDeleter {
        void operator()(Hunhandle *handle) const;
    };

    QByteArray encode(const QString &word) const;
    QString decode(const char *text) const;
    QString dictionaryBase(const QString &language) const;
    void loadUserWords();

    QStringList m_folders;
    QString m_userWordsPath;
    QString m_language;
    QSet<QString> m_userWords;
    std::unique_ptr<Hunhandle, HandleDeleter> m_handle;
    bool m_utf8 = true;
};

} // namespace vb
