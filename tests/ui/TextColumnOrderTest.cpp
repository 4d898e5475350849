#include "ui/TextColumnOrder.h"
#include "ui/RadixOrder.h"
#include "ui/TextPrefixOrder.h"

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// What the list's text sort means, written plainly: a stable sort of the
// rows by their shown texts upper-cased whole, compared code unit by code unit.
std::vector<int> plainOrder(const QStringList &texts, bool descending,
                            const TextColumnOrder::ShownText &shown = {}) {
    std::vector<int> rows(static_cast<size_t>(texts.size()));
    std::iota(rows.begin(), rows.end(), 0);
    const auto upper = [&](int row) {
        return (shown ? shown(texts.at(row)) : texts.at(row)).toUpper();
    };
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int result = upper(a).compare(upper(b));
        return descending ? result > 0 : result < 0;
    });
    return rows;
}

std::vector<int> fastOrder(const QStringList &texts, bool descending,
                           const TextColumnOrder::ShownText &shown = {}) {
    TextColumnOrder order(static_cast<size_t>(texts.size()), shown);
    for (qsizetype row = 0; row < texts.size(); ++row)
        order.setText(static_cast<size_t>(row), texts.at(row));
    return order.order(descending);
}

// Texts around the packed start's edges: lengths 11 to 13, a text that
// continues another, characters that upper-case to more than one (ß) or to
// a code unit above ASCII (ÿ), characters outside the first plane, NULs,
// and non-ASCII starts longer than the bytes decoded for a start.
const QStringList kEdgeTexts = {
    u""_s,
    u"a"_s,
    u"A"_s,
    u"abcdefghijk"_s,
    u"ABCDEFGHIJKL"_s,
    u"abcdefghijkl"_s,
    u"abcdefghijklm"_s,
    u"ABCDEFGHIJKLM"_s,
    u"abcdefghijkl\u0000"_s,
    u"abcdefghijkl\u0000\u0000"_s,
    u"abcdefghijkla"_s,
    u"abcdefghijklmnopqrstuvwxyz one"_s,
    u"abcdefghijklmnopqrstuvwxyz two"_s,
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZ ONE"_s,
    u"straße"_s,
    u"STRASSE"_s,
    u"strasse"_s,
    u"straßf"_s,
    u"ßßßßßßß"_s,
    u"ßßßßßßßx"_s,
    u"SSSSSSSSSSSSSS"_s,
    u"ÿ"_s,
    u"Ÿ"_s,
    u"z"_s,
    u"über"_s,
    u"Über"_s,
    u"ueber"_s,
    u"€10 invoice"_s,
    u"€10 INVOICE"_s,
    u"😀 smile"_s,
    u"😀 SMILE"_s,
    u"\U00010428 deseret small"_s,
    u"\U00010400 deseret capital"_s,
    u"éééééééééééééééééééééééééééééééé a"_s,
    u"ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ b"_s,
    u"éééééééééééééééééééééééééééééééé"_s,
    u" leading blank"_s,
    u"leading blank "_s,
    u"\ttab"_s,
    u"\uFEFFbom"_s,
    u"ǅ titlecase"_s,
    u"ŉ apostrophe n"_s,
    u"ΐ three units"_s,
};

// 3,000 texts of up to `maxLength` characters from a few letters (ß, ÿ, a
// character outside the first plane among them), one in `sharedOneIn`
// starting with `shared`: many ties at every length.
QStringList randomTexts(quint32 seed, const QString &shared, int sharedOneIn, int maxLength) {
    const QString alphabet = u"aAbBßSsÿŸé€😀 "_s;
    QRandomGenerator random(seed);
    QStringList texts;
    for (int row = 0; row < 3000; ++row) {
        QString text = random.bounded(sharedOneIn) == 0 ? shared : QString();
        const int length = random.bounded(maxLength);
        for (int i = 0; i < length; ++i) {
            const int at = random.bounded(alphabet.size());
            // Keep a character outside the first plane whole.
            text += alphabet.at(at).isSurrogate()
                        ? alphabet.mid(alphabet.at(at).isHighSurrogate() ? at : at - 1, 2)
                        : QString(alphabet.at(at));
        }
        texts << text;
    }
    return texts;
}

TEST(TextColumnOrder, OrdersAsUpperCasedTextsCompareKeepingTiesInPlace) {
    // The edge texts in several mixes, with repeats so ties occur.
    QStringList texts = kEdgeTexts + kEdgeTexts;
    std::reverse(texts.begin() + kEdgeTexts.size(), texts.end());
    for (const bool descending : {false, true})
        EXPECT_EQ(fastOrder(texts, descending), plainOrder(texts, descending))
            << (descending ? "descending" : "ascending");
}

// Unpaired surrogates are upper-cased by QString as a whole text.
TEST(TextColumnOrder, OrdersTextsWithUnpairedSurrogatesAsQStringUpperCasesThem) {
    const char16_t high = 0xd800, low = 0xdc00;
    const QStringList texts = {u"abc"_s + QChar(high),
                               u"ABC"_s,
                               QString(QChar(low)) + u"x"_s,
                               u"é"_s + QChar(low) + u"é"_s,
                               u"É"_s + QChar(0xfffd) + u"É"_s,
                               u"abcdefghijklm"_s + QChar(high) + u"z"_s,
                               u"ABCDEFGHIJKLM"_s + QChar(0xfffd) + u"Z"_s,
                               QString(QChar(high))};
    for (const bool descending : {false, true})
        EXPECT_EQ(fastOrder(texts, descending), plainOrder(texts, descending));
}

TEST(TextColumnOrder, MatchesThePlainSortOnRandomTexts) {
    // Few letters and long shared starts make many ties at every length.
    const QStringList texts = randomTexts(7, u"abcdefghijkl"_s, 4, 20);
    for (const bool descending : {false, true})
        EXPECT_EQ(fastOrder(texts, descending), plainOrder(texts, descending))
            << (descending ? "descending" : "ascending");
}

TEST(TextColumnOrder, SortsByTheShownTextWhenGivenOne) {
    const QStringList texts = {u"  b"_s, u"a "_s, u"B"_s, u" "_s, u""_s, u" A"_s};
    const auto trimmed = [](const QString &stored) { return stored.trimmed(); };
    for (const bool descending : {false, true})
        EXPECT_EQ(fastOrder(texts, descending, trimmed), plainOrder(texts, descending, trimmed));
    // Rows never given sort as empty texts.
    TextColumnOrder order(3);
    order.setText(1, u"a");
    EXPECT_EQ(order.order(false), (std::vector<int>{0, 2, 1}));
}

// The order by starts, its tied rows' texts read back from `texts`; the
// rows asked for are counted in `reread`.
std::vector<int> startsOrder(const QStringList &texts, bool descending, size_t *reread = nullptr) {
    TextPrefixOrder order(static_cast<size_t>(texts.size()));
    for (qsizetype row = 0; row < texts.size(); ++row)
        order.setText(static_cast<size_t>(row), texts.at(row));
    return order.order(descending,
                       [&](std::span<const int> rows, const TextPrefixOrder::Give &give) {
                           if (reread)
                               *reread += rows.size();
                           for (const int row : rows)
                               give(row, texts.at(row));
                       });
}

// Texts about the kept start's end (32 units): lengths 31 to 34, texts that
// continue one another, a start that upper-cases longer than it is stored,
// a pair of surrogates and an unpaired one across the end.
QStringList startEdgeTexts() {
    const QString base = u"abcdefghijklmnopqrstuvwxyz abcd"_s; // 31 units
    QStringList texts = kEdgeTexts;
    texts << base << base + u"e"_s << base + u"E"_s << base + u"ef"_s << base + u"eF"_s
          << base + u"efg"_s << base + u"e"_s + QChar(u'\0') << base + u"eg"_s
          << base.toUpper() + u"EG"_s << base + u"ß"_s << base + u"SS"_s << base + u"ßa"_s
          << base + u"ssa"_s << u"ß"_s.repeated(16) << u"ß"_s.repeated(16) + u"a"_s
          << u"S"_s.repeated(32) + u"A"_s << base + u"😀"_s << base + u"😀x"_s << base + u"e😀"_s
          << base + QChar(0xd800) + u"x"_s << base + u"e"_s + QChar(0xdc00)
          << base + u"e"_s + QChar(0xfffd) << base.repeated(3) << base.repeated(3) + u"!"_s
          << base.repeated(3).toUpper();
    return texts;
}

TEST(TextPrefixOrder, OrdersAsTheTextSortDoesRereadingOnlyTies) {
    QStringList texts = startEdgeTexts();
    const qsizetype single = texts.size();
    texts += texts;
    std::reverse(texts.begin() + single, texts.end());
    for (const bool descending : {false, true}) {
        size_t reread = 0;
        EXPECT_EQ(startsOrder(texts, descending, &reread), plainOrder(texts, descending))
            << (descending ? "descending" : "ascending");
        EXPECT_GT(reread, 0u);
        EXPECT_LT(reread, static_cast<size_t>(texts.size()));
    }
    // Distinct starts read nothing again, however long the texts.
    size_t reread = 0;
    const QStringList distinct = {u"y"_s.repeated(40) + u"a"_s, u"b"_s, u"x"_s.repeated(40), u"b"_s,
                                  u"X"_s.repeated(31)};
    EXPECT_EQ(startsOrder(distinct, false, &reread), (std::vector<int>{1, 3, 4, 2, 0}));
    EXPECT_EQ(reread, 0u);
}

TEST(TextPrefixOrder, MatchesThePlainSortOnRandomTextsWithLongSharedStarts) {
    const QStringList texts = randomTexts(11, u"/home/user/Documents/clipboard_"_s, 3, 40);
    for (const bool descending : {false, true})
        EXPECT_EQ(startsOrder(texts, descending), plainOrder(texts, descending))
            << (descending ? "descending" : "ascending");
}

// A tied row whose text cannot be read again (its clip gone meanwhile)
// sorts as the empty text among its ties and is still listed.
TEST(TextPrefixOrder, ListsTiedRowsTheReaderMisses) {
    const QString start = u"x"_s.repeated(40);
    const QStringList texts = {start + u"b"_s, u"a"_s, start + u"a"_s, start + u"c"_s};
    TextPrefixOrder order(static_cast<size_t>(texts.size()));
    for (qsizetype row = 0; row < texts.size(); ++row)
        order.setText(static_cast<size_t>(row), texts.at(row));
    const std::vector<int> sorted =
        order.order(false, [&](std::span<const int> rows, const TextPrefixOrder::Give &give) {
            for (const int row : rows)
                if (row != 3)
                    give(row, texts.at(row));
        });
    EXPECT_EQ(sorted, (std::vector<int>{1, 3, 2, 0}));
}

TEST(RadixOrder, OrdersByKeyKeepingEqualKeysInPlace) {
    struct Case {
        std::vector<quint64> keys;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{5}, {0}},
        {{3, 1, 2, 1, 3}, {1, 3, 2, 0, 4}},
        // Keys that differ only in their highest or lowest byte.
        {{quint64(1) << 63, 0, ~quint64(0), quint64(1) << 56, 0}, {1, 4, 3, 0, 2}},
        {{0x0100, 0x00ff, 0x0100, 0x0001}, {3, 1, 0, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stableOrderByKey(c.keys), c.expected);
}

} // namespace
