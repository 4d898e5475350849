/*
 * Tests the spell checker against a small dictionary pair (.aff and .dic) written to a temporary
 * folder, plus a broken entry with no .dic. It covers which languages are listed, refusal of
 * broken or path-climbing names, checks and suggestions, user words kept in a file across
 * instances, and how text is split into words.
 */
#include "tools/SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// A tiny dictionary of its own, so the checks do not depend on the system's.
class SpellCheckerTest : public ::testing::Test {
protected:
    SpellCheckerTest() {
        write(u"xx_TEST.aff"_s, "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n");
        // The first line gives the entry count, five here; the accented and apostrophe words test
        // non-ASCII text and inner punctuation.
        write(u"xx_TEST.dic"_s, "5\nhello\nworld\nclipboard\ncafé\ndon't\n");
        write(u"broken.aff"_s, "SET UTF-8\n"); // no .dic beside it
    }

    void write(const QString &name, const QByteArray &bytes) {
        QFile file(dictionaries.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString userWords() const { return data.filePath(SpellChecker::UserWordsFile); }

    QTemporaryDir dictionaries;
    QTemporaryDir data;
};

TEST_F(SpellCheckerTest, KnownWordsPassAndUnknownOnesGetSuggestions) {
    SpellChecker checker(userWords(), {dictionaries.path()});
    // Only xx_TEST is listed: broken.aff has no .dic beside it.
    EXPECT_EQ(checker.languages(), QStringList{u"xx_TEST"_s});
    // Without a dictionary nothing is marked wrong.
    EXPECT_TRUE(checker.isCorrect(u"helo"_s));
    EXPECT_FALSE(checker.setLanguage(u"broken"_s));
    // A name that climbs out of the dictionary folder is refused even though the file it points to
    // exists.
    EXPECT_FALSE(checker.setLanguage(u"../xx_TEST"_s));
    ASSERT_TRUE(checker.setLanguage(u"xx_TEST"_s));
    for (const QString &word : {u"hello"_s, u"Hello"_s, u"café"_s, u"don't"_s})
        EXPECT_TRUE(checker.isCorrect(word)) << word.toStdString();
    EXPECT_FALSE(checker.isCorrect(u"helo"_s));
    EXPECT_TRUE(checker.suggestions(u"helo"_s).contains(u"hello"_s));
    EXPECT_TRUE(checker.suggestions(u"clipbaord"_s).contains(u"clipboard"_s));
}

TEST_F(SpellCheckerTest, AddedWordsAreKeptInTheDataDirectoryForTheNextRun) {
    {
        SpellChecker checker(userWords(), {dictionaries.path()});
        ASSERT_TRUE(checker.setLanguage(u"xx_TEST"_s));
        EXPECT_FALSE(checker.isCorrect(u"Vellumbox"_s));
        EXPECT_TRUE(checker.addWord(u"Vellumbox"_s));
        EXPECT_TRUE(checker.isCorrect(u"Vellumbox"_s));
        // The user words file holds one word per line, so a word containing a newline is refused.
        EXPECT_FALSE(checker.addWord(u"two\nlines"_s));
    }
    // The first checker has gone out of scope by now, so the file is read after that instance is
    // finished.
    QFile file(userWords());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "Vellumbox\n");
    SpellChecker again(userWords(), {dictionaries.path()});
    ASSERT_TRUE(again.setLanguage(u"xx_TEST"_s));
    EXPECT_TRUE(again.isCorrect(u"Vellumbox"_s));
}

TEST(SpellCheckerWords, WordsAreLetterRunsWithoutDigits) {
    const QString text = u"Hello, wrold! don't R2D2 café-au-lait 42"_s;
    QStringList words;
    // Each span is a start and length into `text`. "R2D2" and "42" are dropped whole because they
    // contain digits. The hyphen splits "café-au-lait" into three words, while the apostrophe
    // keeps "don't" as one.
    for (const auto &span : SpellChecker::wordsIn(text))
        words << text.mid(span.start, span.length);
    EXPECT_EQ(words,
              (QStringList{u"Hello"_s, u"wrold"_s, u"don't"_s, u"café"_s, u"au"_s, u"lait"_s}));
}

} // namespace
