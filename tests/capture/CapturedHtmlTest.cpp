/*
 * Checks that CapturedHtml::parse reads the notes from the byte offset that StartHTML gives and
 * the address from the SourceURL line. The cases cover a whole header, no StartHTML at all, an
 * offset past the end, an offset too large to read, a SourceURL ended by LF alone, data cut short
 * at a NUL, and UTF-8 after the offset.
 */
#include "capture/CapturedHtml.h"

#include <gtest/gtest.h>

using vb::CapturedHtml;
using namespace Qt::Literals::StringLiterals;

namespace {

TEST(CapturedHtmlTest, ReadsNotesAndAddressLikeTheHeaderSays) {
    const struct {
        const char *what;
        QByteArray block;
        QString notes, url;
    } cases[] = {
        {"a whole block",
         "Version:0.9\r\nStartHTML:0000000086\r\nEndHTML:0000000090\r\n"
         "SourceURL: https://a.example/x \r\n\r\n <p>hi</p>\r\n",
         u"<p>hi</p>"_s, u"https://a.example/x"_s},
        {"no StartHTML: everything", "<b>x</b>", u"<b>x</b>"_s, {}},
        {"StartHTML past the end", "StartHTML:999\r\n", {}, {}},
        {"absurd StartHTML", "StartHTML:99999999999999999999999999\r\nabc", {}, {}},
        {"SourceURL without a carriage return",
         "StartHTML:32\nSourceURL:http://x\n<i>",
         u"<i>"_s,
         {}},
        {"the data ends at its NUL", QByteArray("StartHTML:13\nabc\0def", 20), u"abc"_s, {}},
        {"UTF-8 after the offset", "StartHTML:14\r\n\xc3\xa9t\xc3\xa9", u"été"_s, {}},
        {"empty", {}, {}, {}},
    };
    for (const auto &c : cases) {
        // In the whole-block case, both values come back without the spaces and line breaks around
        // them.
        const CapturedHtml html = CapturedHtml::parse(c.block);
        EXPECT_EQ(html.notes, c.notes) << c.what;
        EXPECT_EQ(html.sourceUrl, c.url) << c.what;
    }
}

} // namespace
