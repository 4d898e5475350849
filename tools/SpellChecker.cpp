/*
 * Wraps a Hunspell handle that setLanguage replaces, together with a set of user words that the
 * constructor loads once from a file. Each language is loaded from the first folder holding both
 * NAME.aff and NAME.dic, and every user word is added to the new handle. Words reach Hunspell in
 * UTF-8 or Latin-1, as the dictionary declares. addWord writes to the file before it updates the
 * set and the handle.
 */
#include "tools/SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QTextStream>

#include <hunspell.h>

namespace vb {

const QString SpellChecker::UserWordsFile = QStringLiteral("UserWords.dic");

QStringList SpellChecker::defaultDictionaryFolders() {
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

void SpellChecker::HandleDeleter::operator()(Hunhandle *handle) const {
    Hunspell_destroy(handle);
}

SpellChecker::SpellChecker(const QString &userWordsPath, const QStringList &dictionaryFolders)
    : m_folders(dictionaryFolders)
    , m_userWordsPath(userWordsPath) {
    loadUserWords();
}

SpellChecker::~SpellChecker() = default;

QStringList SpellChecker::languages() const {
    QStringList found;
    for (const QString &folder : m_folders) {
        const QDir dir(folder);
        for (const QString &aff : dir.entryList({QStringLiteral("*.aff")}, QDir::Files)) {
            const QString base = QFileInfo(aff).completeBaseName();
            // A language counts only when its .dic sits beside the .aff in the same folder; a name
            // found in several folders is listed once.
            if (dir.exists(base + QStringLiteral(".dic")) && !found.contains(base))
                found.append(base);
        }
    }
    found.sort();
    return found;
}

QString SpellChecker::dictionaryBase(const QString &language) const {
    // A language is a file name: nothing that could leave the folder.
    if (language.isEmpty() || language.contains(u'/') || language.startsWith(u'.'))
        return {};
    // Folders are tried in order, so the first folder holding both files wins over later ones.
    for (const QString &folder : m_folders) {
        const QString base = QDir(folder).filePath(language);
        if (QFileInfo::exists(base + QStringLiteral(".aff")) &&
            QFileInfo::exists(base + QStringLiteral(".dic")))
            return base;
    }
    return {};
}

bool SpellChecker::setLanguage(const QString &language) {
    // The old dictionary is dropped first, so a failed switch leaves no dictionary and isCorrect
    // then accepts everything.
    m_handle.reset();
    m_language.clear();
    const QString base = dictionaryBase(language);
    if (base.isEmpty())
        return false;
    const QByteArray aff = QFile::encodeName(base + QStringLiteral(".aff"));
    const QByteArray dic = QFile::encodeName(base + QStringLiteral(".dic"));
    m_handle.reset(Hunspell_create(aff.constData(), dic.constData()));
    if (!m_handle)
        return false;
    const char *encoding = Hunspell_get_dic_encoding(m_handle.get());
    // Declared names such as "utf-8" and "UTF8" both match after upper-casing and removing
    // hyphens; any other encoding, or none declared, is treated as Latin-1.
    m_utf8 = encoding && QByteArray(encoding).toUpper().replace('-', "") == "UTF8";
    m_language = language;
    // User words are added again on every load because each new handle starts from the dictionary
    // files alone.
    for (const QString &word : std::as_const(m_userWords))
        Hunspell_add(m_handle.get(), encode(word).constData());
    return true;
}

QByteArray SpellChecker::encode(const QString &word) const {
    return m_utf8 ? word.toUtf8() : word.toLatin1();
}

QString SpellChecker::decode(const char *text) const {
    return m_utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

bool SpellChecker::isCorrect(const QString &word) const {
    if (!m_handle || word.isEmpty() || m_userWords.contains(word))
        return true;
    // A word the dictionary's encoding cannot hold is not judged.
    if (!m_utf8 && word != QString::fromLatin1(word.toLatin1()))
        return true;
    return Hunspell_spell(m_handle.get(), encode(word).constData()) != 0;
}

QStringList SpellChecker::suggestions(const QString &word) const {
    QStringList out;
    if (!m_handle || word.isEmpty())
        return out;
    char **list = nullptr;
    const int count = Hunspell_suggest(m_handle.get(), &list, encode(word).constData());
    for (int i = 0; i < count; ++i)
        out.append(decode(list[i]));
    // The list belongs to Hunspell and is freed through the same handle and count.
    if (list)
        Hunspell_free_list(m_handle.get(), &list, count);
    return out;
}

QList<SpellChecker::WordSpan> SpellChecker::wordsIn(const QString &text) {
    QList<WordSpan> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        // Only the ends of words count, and a span with no letter or with any digit is dropped: in
        // "it's 3rd" only "it's" is kept.
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            const QStringView word = QStringView(text).mid(start, end - start);
            bool letter = false;
            bool digit = false;
            for (const QChar c : word) {
                letter = letter || c.isLetter();
                digit = digit || c.isDigit();
            }
            if (letter && !digit)
                words.append({int(start), int(end - start)});
        }
        start = end;
    }
    return words;
}

bool SpellChecker::addWord(const QString &word) {
    const QString trimmed = word.trimmed();
    // A word holding a line break would come back as two entries when the one-a-line file is read
    // again.
    if (trimmed.isEmpty() || trimmed.contains(u'\n'))
        return false;
    if (m_userWords.contains(trimmed))
        return true;
    QFile file(m_userWordsPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    // The file is written first, so a word that could not be saved is not known for this run
    // either.
    if (file.write(trimmed.toUtf8() + '\n') < 0)
        return false;
    m_userWords.insert(trimmed);
    if (m_handle)
        Hunspell_add(m_handle.get(), encode(trimmed).constData());
    return true;
}

void SpellChecker::loadUserWords() {
    QFile file(m_userWordsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    // Read as UTF-8 to match what addWord writes.
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString word = in.readLine().trimmed();
        if (!word.isEmpty())
            m_userWords.insert(word);
    }
}

} // namespace vb
