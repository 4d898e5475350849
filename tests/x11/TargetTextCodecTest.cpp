/*
 * Tests TargetTextCodec, which turns the bytes of an X11 text target into a QString and back.
 * Recorded copies from several programs check that each full-text target decodes to the same text
 * as the program's UTF8_STRING. Lossy targets are checked to come out as sent. Synthetic cases
 * cover each encoding, including refusals, which decode reports as an empty optional. The last
 * test encodes text per target and reads it back through the reply type each target answers with.
 */
#include "platform/x11/TargetTextCodec.h"

#include "RecordedCopy.h"

#include <gtest/gtest.h>

using vb::TargetTextCodec;
using vb::test::RecordedCopy;

namespace {

struct RecordedText {
    const char *folder;
    const char *target;
    const char *type; // reply type; nullptr: the target itself
};

class RecordedTextTargets : public testing::TestWithParam<RecordedText> {};

// Every text target a program offers decodes to what its UTF8_STRING says
// when the target can carry the whole text.
TEST_P(RecordedTextTargets, DecodeToTheSameTextAsUtf8String) {
    // The program's own UTF8_STRING is the reference; it must decode and be non-empty so that a
    // target decoding to nothing cannot match it.
    const RecordedText &c = GetParam();
    const RecordedCopy copy = RecordedCopy::load(QString::fromLatin1(c.folder));
    const auto expected =
        TargetTextCodec::decode("UTF8_STRING", "UTF8_STRING", copy.bytes("UTF8_STRING"));
    ASSERT_TRUE(expected);
    ASSERT_FALSE(expected->isEmpty());
    // decode takes both the requested target and the reply's type, which may differ, as when TEXT
    // is answered as COMPOUND_TEXT.
    const QByteArray type = c.type ? QByteArray(c.type) : QByteArray(c.target);
    const auto decoded = TargetTextCodec::decode(c.target, type, copy.bytes(c.target));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, *expected);
}

// Each entry names a recorded copy and one of its text targets that can carry the whole text.
INSTANTIATE_TEST_SUITE_P(Programs, RecordedTextTargets,
                         testing::Values(
                             // GTK: CRLF in charset=utf-8 only.
                             RecordedText{"mousepad", "text/plain;charset=utf-8", nullptr},
                             // Chromium: STRING and TEXT carry UTF-8.
                             RecordedText{"chromium", "STRING", nullptr},
                             RecordedText{"chromium", "TEXT", "TEXT"},
                             RecordedText{"chromium", "text/plain", nullptr},
                             // Qt: text/plain without a charset is UTF-8.
                             RecordedText{"featherpad-qt5", "text/plain", nullptr},
                             RecordedText{"lo-calc-gen", "UTF-8", nullptr},
                             RecordedText{"lo-calc-gen", "text/plain;charset=UTF-8", nullptr}));

TEST(TargetTextCodec, Latin1StringsAndEscapedPlainTextStayAsSent) {
    // STRING from GTK is Latin-1 with \u escapes for the rest.
    const RecordedCopy mousepad = RecordedCopy::load(QStringLiteral("mousepad"));
    const auto string = TargetTextCodec::decode("STRING", "STRING", mousepad.bytes("STRING"));
    ASSERT_TRUE(string);
    // The euro sign stays as the six characters of its escape and is not turned back into the
    // character.
    EXPECT_TRUE(string->startsWith(QStringLiteral("Line one: Gr\u00fc\u00dfe \\u20ac\n")));
    // The bare text/plain of GTK is ASCII; its escapes are left alone.
    const auto plain =
        TargetTextCodec::decode("text/plain", "text/plain", mousepad.bytes("text/plain"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->startsWith(QStringLiteral("Line one: Gr\\u00fc\\u00dfe")));
    // Qt 5 writes one '?' per UTF-16 unit into STRING.
    const RecordedCopy qt = RecordedCopy::load(QStringLiteral("featherpad-qt5"));
    // section picks the second line of the decoded text.
    EXPECT_EQ(TargetTextCodec::decode("STRING", "STRING", qt.bytes("STRING"))->section(u'\n', 1, 1),
              QStringLiteral("Line two: ??? ??"));
}

struct SyntheticText {
    const char *name;
    QByteArray target;
    QByteArray type;
    QByteArray bytes;
    // std::nullopt means decode must refuse these bytes.
    std::optional<QString> expected;
};

TEST(TargetTextCodec, DecodesEachEncoding) {
    // Cases with an empty type rely on the charset in the target name. The odd-length case drops
    // the lone last byte and stops at the first NUL unit, giving "hi". Compound text switches
    // character sets with escape sequences: a UTF-8 segment left open still decodes, while a set
    // the codec does not read refuses the whole text. Unknown charsets and non-text targets are
    // refused too.
    const SyntheticText cases[] = {
        {"trailing NULs dropped", "UTF8_STRING", "UTF8_STRING", QByteArray("abc\0\0", 5),
         QStringLiteral("abc")},
        {"UTF-16LE without a mark", "text/plain;charset=utf-16", "text/plain;charset=utf-16",
         QByteArray("G\0r\0\xfc\0\x3d\xd8\x00\xde", 10), QStringLiteral("Gr\u00fc\U0001F600")},
        {"UTF-16 with a big-endian mark", "text/plain;charset=utf-16", "",
         QByteArray("\xfe\xff\0h\0i", 6), QStringLiteral("hi")},
        {"UTF-16 odd length and NUL end", "text/plain;charset=UTF-16", "",
         QByteArray("h\0i\0\0\0x", 7), QStringLiteral("hi")},
        {"Latin-1 STRING", "STRING", "STRING",
         QByteArray("Gr\xfc\xdf"
                    "e"),
         QStringLiteral("Gr\u00fc\u00dfe")},
        {"invalid UTF-8 falls back to Latin-1", "UTF8_STRING", "UTF8_STRING",
         QByteArray("\xe9t\xe9"), QStringLiteral("\u00e9t\u00e9")},
        {"compound text with a UTF-8 segment", "COMPOUND_TEXT", "COMPOUND_TEXT",
         QByteArray("caf\xe9 \x1b%G\xe2\x82\xac\x1b%@!"), QStringLiteral("caf\u00e9 \u20ac!")},
        {"TEXT answered as compound text", "TEXT", "COMPOUND_TEXT", QByteArray("a\x1b-Ab\x1b(Bc"),
         QStringLiteral("abc")},
        {"compound text in a national set", "COMPOUND_TEXT", "COMPOUND_TEXT",
         QByteArray("\x1b$(BF|K\\\x1b(B"), std::nullopt},
        {"unterminated UTF-8 segment", "COMPOUND_TEXT", "COMPOUND_TEXT",
         QByteArray("x\x1b%G\xc3\xa9"), QStringLiteral("x\u00e9")},
        {"an unknown charset", "text/plain;charset=koi8-r", "", QByteArray("x"), std::nullopt},
        {"not a text target", "image/png", "image/png", QByteArray("x"), std::nullopt},
    };
    for (const SyntheticText &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TargetTextCodec::decode(c.target, c.type, c.bytes), c.expected);
    }
    // Firefox's compound text switches to JIS for the Japanese words.
    const RecordedCopy firefox = RecordedCopy::load(QStringLiteral("firefox"));
    EXPECT_FALSE(
        TargetTextCodec::decode("COMPOUND_TEXT", "COMPOUND_TEXT", firefox.bytes("COMPOUND_TEXT")));
}

TEST(TargetTextCodec, EncodesTheProgramsAnswers) {
    const QString text = QStringLiteral("Gr\u00fc\u00dfe \u20ac \U0001F600\n");
    // UTF8_STRING, bare text/plain and TEXT all get UTF-8.
    EXPECT_EQ(TargetTextCodec::encode("UTF8_STRING", text), text.toUtf8());
    EXPECT_EQ(TargetTextCodec::encode("text/plain", text), text.toUtf8());
    EXPECT_EQ(TargetTextCodec::encode("TEXT", text), text.toUtf8());
    // One '?' per character that Latin-1 lacks, even outside the BMP.
    EXPECT_EQ(TargetTextCodec::encode("STRING", text), QByteArray("Gr\xfc\xdf"
                                                                  "e ? ?\n"));
    // TEXT is answered as UTF8_STRING, while STRING answers as itself.
    EXPECT_EQ(TargetTextCodec::replyType("TEXT"), "UTF8_STRING");
    EXPECT_EQ(TargetTextCodec::replyType("STRING"), "STRING");
    // What the program sends reads back the same through each target.
    for (const QByteArray target :
         {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT"})
        EXPECT_EQ(TargetTextCodec::decode(target, TargetTextCodec::replyType(target),
                                          TargetTextCodec::encode(target, text)),
                  text)
            << target.constData();
}

} // namespace
