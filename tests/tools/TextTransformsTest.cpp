#include "tools/TextTransforms.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

struct CaseRow {
    const char16_t *in;
    const char16_t *upper;
    const char16_t *lower;
    const char16_t *mixed;
    const char16_t *toggle;
};

} // namespace

TEST(TextTransforms, CaseChangesTouchOnlyTheAsciiLetters) {
    const CaseRow rows[] = {
        {u"Hello World", u"HELLO WORLD", u"hello world", u"Hello World", u"hELLO wORLD"},
        {u"HELLO-WORLD 2nd", u"HELLO-WORLD 2ND", u"hello-world 2nd", u"Hello-World 2Nd",
         u"hello-world 2ND"},
        {u"o'neil don't 3rd", u"O'NEIL DON'T 3RD", u"o'neil don't 3rd", u"O'Neil Don'T 3Rd",
         u"O'NEIL DON'T 3RD"},
        // Sharp s, accented and Greek letters stay; the accented capital
        // neither lowers nor starts a word.
        {u"stra\u00dfe \u00e9t\u00e9 \u00c9COLE \u03b1\u03b2",
         u"STRA\u00dfE \u00e9T\u00e9 \u00c9COLE \u03b1\u03b2",
         u"stra\u00dfe \u00e9t\u00e9 \u00c9cole \u03b1\u03b2",
         u"Stra\u00dfE \u00e9T\u00e9 \u00c9Cole \u03b1\u03b2",
         u"STRA\u00dfE \u00e9T\u00e9 \u00c9cole \u03b1\u03b2"},
        {u"", u"", u"", u"", u""},
    };
    for (const CaseRow &row : rows) {
        const QString in = QString::fromUtf16(row.in);
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(TextTransforms::upperCase(in), QString::fromUtf16(row.upper));
        EXPECT_EQ(TextTransforms::lowerCase(in), QString::fromUtf16(row.lower));
        EXPECT_EQ(TextTransforms::mixedCase(in), QString::fromUtf16(row.mixed));
        EXPECT_EQ(TextTransforms::toggleCase(in), QString::fromUtf16(row.toggle));
    }
}

TEST(TextTransforms, ReformatJoinsIndentedLinesAndShrinksBlankRuns) {
    const struct {
        const char16_t *in;
        const char16_t *out;
    } rows[] = {
        {u"one\u2029  two\u2029   three", u"one two three"},
        // Position 0 is never looked at: three leading blanks keep two.
        {u"   lead", u"  lead"},
        {u" lead", u" lead"},
        // A line that starts with a letter stays a line of its own.
        {u"one\u2029two", u"one\u2029two"},
        {u"a\tb\t\tc", u"a\tb\t\tc"},
        {u"a    b  ", u"a b "},
        // Line breaks of plain text count as well.
        {u"x\n y\r z", u"x y z"},
        {u"", u""},
        {u"a", u"a"},
    };
    for (const auto &row : rows) {
        const QString in = QString::fromUtf16(row.in);
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(TextTransforms::reformat(in), QString::fromUtf16(row.out));
    }
    // Removals come as runs in ascending order.
    const QList<TextTransforms::Removal> expected = {{1, 2}, {5, 1}};
    EXPECT_EQ(TextTransforms::reformatRemovals(u"a   b\u2029 c"), expected);
}
