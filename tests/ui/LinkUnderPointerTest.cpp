#include "ui/LinkUnderPointer.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

struct LinkCase {
    const char16_t *line;
    bool found;
    const char16_t *url;
    qsizetype start;
    qsizetype addressEnd;
};

class LinkInLine : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkInLine, FindsTheFirstAddressAndItsSpan) {
    const LinkCase &c = GetParam();
    const std::optional<LineLink> link = linkInLine(QString::fromUtf16(c.line));
    ASSERT_EQ(link.has_value(), c.found);
    if (!c.found)
        return;
    EXPECT_EQ(link->url, QString::fromUtf16(c.url));
    EXPECT_EQ(link->start, c.start);
    EXPECT_EQ(link->addressEnd, c.addressEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinkInLine,
    ::testing::Values(
        // Word, address, space, word: the space is taken, not covered.
        LinkCase{u"see http://a.example/x now", true, u"http://a.example/x ", 4, 22},
        // Up to the end of the line when no space follows.
        LinkCase{u"go http://a.example/x", true, u"http://a.example/x", 3, 21},
        LinkCase{u"http://", true, u"http://", 0, 7},
        // Only the first space ends it; a later address on the line is ignored.
        LinkCase{u"a http://one b http://two", true, u"http://one ", 2, 12},
        // Tabs and other blanks are not the space that ends the address.
        LinkCase{u"http://a\tb c", true, u"http://a\tb ", 0, 10},
        LinkCase{u"no address here", false, u"", 0, 0},
        // "https://" is recognised as "http://" is; the first of either wins.
        LinkCase{u"https://secure.example", true, u"https://secure.example", 0, 22},
        LinkCase{u"x https://s.example y", true, u"https://s.example ", 2, 19},
        LinkCase{u"a https://one http://two", true, u"https://one ", 2, 13},
        LinkCase{u"a http://one https://two", true, u"http://one ", 2, 12},
        LinkCase{u"https:/broken", false, u"", 0, 0},
        LinkCase{u"HTTP://upper.example", false, u"", 0, 0}, LinkCase{u"", false, u"", 0, 0}));

TEST(LinkCovers, HandOnlyOverTheAddress) {
    // "see http://a.example/x now": columns 4..21 are the address.
    const LineLink link = *linkInLine(u"see http://a.example/x now"_s);
    const struct {
        qsizetype column;
        bool covered;
    } cases[] = {{0, false},  {3, false},  {4, true},  {21, true},
                 {22, false}, {23, false}, {-1, false}};
    for (const auto &c : cases)
        EXPECT_EQ(link.covers(c.column), c.covered) << "column " << c.column;
}

} // namespace
