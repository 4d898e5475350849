/*
 * Tests RuleEngine::applyReplacements, which applies each search pattern and its replace template
 * to the text in turn and reports pairs it could not apply through the errors list. The first
 * table fixes the template syntax and the regex options. The second shows that a failing pair
 * contributes nothing while the later pairs still run. The last test covers the
 * kMaxReplacementLength cap.
 */
#include "capture/RuleEngine.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

struct ReplacementCase {
    const char *what;
    QString text;
    QStringList search;
    QStringList replace;
    QString expected;
};

TEST(RuleReplacementTest, PatternsAndTemplatesProduceTheExpectedText) {
    const QString pair = u"john smith"_s;
    const QString twoWords = u"(\\w+) (\\w+)"_s;
    // In a template, $n takes every following digit as the group number, so $10 stays literal with
    // two groups while $01 is group 1. Out-of-range groups and unknown names stay literal. A group
    // that took no part gives empty, $word and $_ references vanish, and any other $ stays. \x
    // reads up to two hex digits, so \x7e7 gives ~ then 7, and \xg gives NUL then g.
    const ReplacementCase cases[] = {
        {"pairs chain", u"ab"_s, {u"a"_s, u"b"_s}, {u"b"_s, u"c"_s}, u"cc"_s},
        {"groups swap", pair, {twoWords}, {u"$2-$1"_s}, u"smith-john"_s},
        {"group past the count stays", pair, {twoWords}, {u"$3"_s}, u"$3"_s},
        {"all digits make the number", pair, {twoWords}, {u"$10|$01"_s}, u"$10|john"_s},
        {"whole match", u"abc"_s, {u"b"_s}, {u"<$0>"_s}, u"a<b>c"_s},
        {"group that took no part", u"ac"_s, {u"a(x)?c"_s}, {u"[$1]"_s}, u"[]"_s},
        {"named groups",
         u"key=val"_s,
         {u"(?<k>\\w+)=(?<v>\\w+)"_s},
         {u"$<v>:$<k>"_s},
         u"val:key"_s},
        {"unknown name stays", u"a"_s, {u"(?<k>a)"_s}, {u"$<nope>"_s}, u"$<nope>"_s},
        {"unclosed name", u"a"_s, {u"a"_s}, {u"$<k"_s}, u"$<k"_s},
        {"word reference is dropped", u"abc"_s, {u"b"_s}, {u"[$foo_1]"_s}, u"a[]c"_s},
        {"underscore reference is dropped", u"abc"_s, {u"b"_s}, {u"[$_]"_s}, u"a[]c"_s},
        {"dollar before other text", u"abc"_s, {u"(b)"_s}, {u"$-$ $$1"_s}, u"a$-$ $bc"_s},
        {"dollar at the end", u"abc"_s, {u"b"_s}, {u"x$"_s}, u"ax$c"_s},
        {"control escapes",
         u"b"_s,
         {u"b"_s},
         {u"\\a\\b\\e\\f\\n\\r\\t\\v"_s},
         u"\x07\x08\x1b\x0c\n\r\t\x0b"_s},
        {"hex escapes",
         u"b"_s,
         {u"b"_s},
         {u"\\x41\\x7e7\\xg\\xE9"_s},
         u"A~7"_s + QChar(0) + u"g\u00e9"_s},
        {"other escapes and a trailing backslash",
         u"b"_s,
         {u"b"_s},
         {u"\\$1\\q\\\\\\"_s},
         u"$1q\\\\"_s},
        {"caseless", u"ABC abc"_s, {u"b"_s}, {u"x"_s}, u"AxC axc"_s},
        {"ASCII-only caseless", u"\u00c9 \u00e9"_s, {u"\u00e9"_s}, {u"e"_s}, u"\u00c9 e"_s},
        {"dot matches a line break", u"a\nb"_s, {u"a.b"_s}, {u"x"_s}, u"x"_s},
        {"no multi-line anchors", u"a\nb"_s, {u"^b"_s}, {u"x"_s}, u"a\nb"_s},
        {"empty matches are never replaced", u"baab"_s, {u"a*"_s}, {u"-"_s}, u"b-b"_s},
        {"only empty matches", u"abc"_s, {u"x*"_s}, {u"-"_s}, u"abc"_s},
        {"each search starts where the last match ended", u"aaa"_s, {u"aa"_s}, {u"b"_s}, u"ba"_s},
        {"lookbehind sees replaced-over text", u"aaa"_s, {u"(?<=a)a"_s}, {u"b"_s}, u"abb"_s},
        {"text outside the BMP survives",
         u"\U0001F600 b \u00e9"_s,
         {u"b"_s},
         {u"c"_s},
         u"\U0001F600 c \u00e9"_s},
        {"empty template deletes", u"banana"_s, {u"an"_s}, {QString()}, u"ba"_s},
        {"no pairs", u"abc"_s, {}, {}, u"abc"_s},
    };
    for (const ReplacementCase &c : cases) {
        QStringList errors;
        EXPECT_EQ(RuleEngine::applyReplacements(c.text, c.search, c.replace, &errors), c.expected)
            << c.what;
        // Every case in this table must finish without reporting an error.
        EXPECT_TRUE(errors.isEmpty()) << c.what << ": " << errors.join(u"; "_s).toStdString();
    }
}

TEST(RuleReplacementTest, APairThatCannotBeAppliedReplacesNothingAndTheOthersStillApply) {
    // Forty a's followed by b mean (a+)+$ can fail only after trying every way to split the a's.
    const QString slow = QString(40, u'a') + u"b"_s;
    // Each case pairs one failing entry with a working one. The failing pair leaves the text
    // unchanged and adds exactly one error, while the other pair still applies. A search line with
    // no template line counts as a failing pair.
    const ReplacementCase cases[] = {
        {"invalid pattern", u"abc"_s, {u"("_s, u"c"_s}, {u"x"_s, u"d"_s}, u"abd"_s},
        {"UTF mode cannot be switched on",
         u"abc"_s,
         {u"(*UTF)a"_s, u"c"_s},
         {u"x"_s, u"d"_s},
         u"abd"_s},
        {"search line without a template", u"abc"_s, {u"c"_s, u"a"_s}, {u"d"_s}, u"abd"_s},
        {"catastrophic backtracking",
         slow,
         {u"(a+)+$"_s, u"b"_s},
         {u"x"_s, u"c"_s},
         QString(40, u'a') + u"c"_s},
    };
    for (const ReplacementCase &c : cases) {
        QStringList errors;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(RuleEngine::applyReplacements(c.text, c.search, c.replace, &errors), c.expected)
            << c.what;
        EXPECT_EQ(errors.size(), 1) << c.what;
        // Bounds the whole call at ten seconds, so the backtracking pattern must be cut off rather
        // than run to completion.
        EXPECT_LT(clock.elapsed(), 10'000) << c.what;
    }
}

TEST(RuleReplacementTest, AResultPastTheLengthLimitIsNotApplied) {
    // A quarter of the limit in a's makes a+ match everything, and $0 five times would yield five
    // quarters, past kMaxReplacementLength. So that pair is not applied and adds one error. The
    // second pair still turns the first a into b, giving a result that starts with ba and keeps
    // the input's length.
    const QString text(RuleEngine::kMaxReplacementLength / 4, u'a');
    QStringList errors;
    const QString result =
        RuleEngine::applyReplacements(text, {u"a+"_s, u"^a"_s}, {u"$0$0$0$0$0"_s, u"b"_s}, &errors);
    EXPECT_EQ(result.size(), text.size());
    EXPECT_TRUE(result.startsWith(u"ba"_s));
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
