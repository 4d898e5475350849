/*
 * Tests the clip-side helpers of the store: loading a CLIPDATA row into a ClipRecord, mapping
 * stored Type texts to ClipType and its encodings, kinds and icons, reading hotkey character
 * codes, and building clip names. Each test runs from fixed tables of inputs and expected outputs,
 * so a new case is one more row.
 */
#include "store/ClipRecord.h"
#include "store/ClipNaming.h"
#include "store/ClipType.h"
#include "store/HotkeyText.h"
#include "tests/store/StoreTestUtil.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(ClipRecord, LoadReadsEveryColumnAndNullsAsEmpty) {
    test::TempStore temp;
    temp.store.execute(
        QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, "
                       "URL) VALUES (3, ?, 42, ?, ?, ?, ?)"),
        {QStringLiteral("it's \"named\""), QStringLiteral("12/14/2026 14:05:09"),
         QStringLiteral("Editor"), QStringLiteral("RTF"), QStringLiteral("https://example.org/")});
    // The row was inserted with quotes in its name and no Notes, hotkey or similar columns, so
    // load() must bind safely and default the missing ones.
    const qint64 id = temp.store.lastInsertId();

    const auto record = ClipRecord::load(temp.store, id);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->id, id);
    EXPECT_EQ(record->catId, 3);
    EXPECT_EQ(record->name, QStringLiteral("it's \"named\""));
    EXPECT_EQ(record->size, 42);
    EXPECT_EQ(record->sizeText, QStringLiteral("42"));
    EXPECT_EQ(record->window, QStringLiteral("Editor"));
    EXPECT_EQ(record->type, QStringLiteral("RTF"));
    EXPECT_EQ(record->url, QStringLiteral("https://example.org/"));
    EXPECT_EQ(record->notes, QString());
    EXPECT_FALSE(record->hasHotkey());
    EXPECT_EQ(record->hotkeyAction, HotkeyAction::CopyOnly);
    // An id with no row yields no record rather than an empty one.
    EXPECT_FALSE(ClipRecord::load(temp.store, id + 1).has_value());

    // A NULL size reads as 0, and its text as empty.
    temp.store.execute(QStringLiteral("UPDATE CLIPDATA SET Size=NULL"));
    // Each call reloads the row, so the UPDATE above is what is read.
    EXPECT_EQ(ClipRecord::load(temp.store, id)->size, 0);
    EXPECT_EQ(ClipRecord::load(temp.store, id)->sizeText, QString());
}

// The encoding, kind and icon numbers are pinned exactly as they stand. Every type uses icon 10
// when listIconIndex's flag is true.
TEST(ClipType, NamesDecodersKindsAndIcons) {
    struct Row {
        ClipType type;
        const char *name;
        PayloadEncoding encoding;
        int kind;
        int icon;
    };
    const Row rows[] = {
        {ClipType::Text, "Text", PayloadEncoding::RichText, 4, 8},
        {ClipType::Rtf, "RTF", PayloadEncoding::RichText, 5, 8},
        {ClipType::DropFiles, "Drop Files", PayloadEncoding::RichText, 7, 16},
        {ClipType::Bitmap, "Bitmap", PayloadEncoding::BitmapFile, 6, 9},
        {ClipType::Metafile, "Metafile", PayloadEncoding::EnhancedMetafile, 6, 17},
    };
    for (const Row &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(clipTypeName(row.type), name);
        // Surrounding blanks are added to show that clipTypeFromName trims before matching.
        EXPECT_EQ(clipTypeFromName(QStringLiteral("  ") + name + QStringLiteral(" ")), row.type);
        EXPECT_EQ(payloadEncodingFor(name), row.encoding);
        EXPECT_EQ(captureKind(row.type), row.kind);
        EXPECT_EQ(listIconIndex(row.type, false), row.icon);
        EXPECT_EQ(listIconIndex(row.type, true), 10);
    }
    // Case counts, so lower-case "bitmap" names no type.
    EXPECT_FALSE(clipTypeFromName(QStringLiteral("bitmap")).has_value());
    // An unknown name still gets RichText as its encoding rather than failing.
    EXPECT_EQ(payloadEncodingFor(QStringLiteral("Unknown")), PayloadEncoding::RichText);
}

// The two ways of reading a stored Type text: exactly as it stands, or once
// blanks at either end are trimmed. Letter case counts in both; any other
// text names no type.
TEST(ClipType, ExactAndTrimmedReadingsOfTheStoredText) {
    using T = std::optional<ClipType>;
    struct Case {
        const char *text;
        T exact;
        T trimmed;
    };
    // Only outer blanks, tabs and line breaks are trimmed. Inner spacing, case and exact spelling
    // must match.
    const Case cases[] = {
        {"Text", ClipType::Text, ClipType::Text},
        {"RTF", ClipType::Rtf, ClipType::Rtf},
        {"Drop Files", ClipType::DropFiles, ClipType::DropFiles},
        {"Bitmap", ClipType::Bitmap, ClipType::Bitmap},
        {"Metafile", ClipType::Metafile, ClipType::Metafile},
        {" Bitmap", std::nullopt, ClipType::Bitmap},
        {"Metafile ", std::nullopt, ClipType::Metafile},
        {"\tDrop Files\r\n", std::nullopt, ClipType::DropFiles},
        {"rtf", std::nullopt, std::nullopt},
        {"METAFILE", std::nullopt, std::nullopt},
        {"Drop  Files", std::nullopt, std::nullopt},
        {"DropFiles", std::nullopt, std::nullopt},
        {"Drop File", std::nullopt, std::nullopt},
        {"Text Text", std::nullopt, std::nullopt},
        {"Sound", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clipTypeFromExactName(text), c.exact);
        EXPECT_EQ(clipTypeFromName(text), c.trimmed);
    }
}

// A leading digit 1 to 6 picks the modifiers. A bare letter means Ctrl+Alt. F1 to F12 are function
// keys with no modifiers. "F" alone is the letter F. F13, an unknown digit or a lower-case letter
// is shown as text but yields no chord.
TEST(HotkeyText, DisplayTextAndChords) {
    struct Row {
        QString chars;
        QString shown;
        std::optional<HotkeyChord> chord;
    };
    using C = HotkeyChord;
    const Row rows[] = {
        {QString(), QString(), std::nullopt},
        {QStringLiteral("1A"), QStringLiteral("CTRL-ALT-A"), C{C::Ctrl | C::Alt, u'A', 0}},
        {QStringLiteral("2B"), QStringLiteral("SHIFT-ALT-B"), C{C::Shift | C::Alt, u'B', 0}},
        {QStringLiteral("37"), QStringLiteral("CTRL-SHIFT-7"), C{C::Ctrl | C::Shift, u'7', 0}},
        {QStringLiteral("4Z"), QStringLiteral("ALT-Z"), C{C::Alt, u'Z', 0}},
        {QStringLiteral("5Z"), QStringLiteral("CTRL-Z"), C{C::Ctrl, u'Z', 0}},
        {QStringLiteral("63"), QStringLiteral("SHIFT-3"), C{C::Shift, u'3', 0}},
        {QStringLiteral("Q"), QStringLiteral("CTRL-ALT-Q"), C{C::Ctrl | C::Alt, u'Q', 0}},
        {QStringLiteral("F"), QStringLiteral("CTRL-ALT-F"), C{C::Ctrl | C::Alt, u'F', 0}},
        {QStringLiteral("F5"), QStringLiteral("F5-"), C{0, QChar(), 5}},
        {QStringLiteral("F12"), QStringLiteral("F12-"), C{0, QChar(), 12}},
        {QStringLiteral("F13"), QStringLiteral("F13-"), std::nullopt},
        {QStringLiteral("9A"), QStringLiteral("-A"), std::nullopt},
        {QStringLiteral("1a"), QStringLiteral("CTRL-ALT-a"), std::nullopt},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(hotkeyDisplayText(row.chars), row.shown) << row.chars.toStdString();
        EXPECT_EQ(parseHotkeyChars(row.chars), row.chord) << row.chars.toStdString();
    }
}

TEST(ClipNaming, NamesAsTheCaptureBuildsThem) {
    const QStringList files = {QStringLiteral("C:\\a.txt"), QStringLiteral("D:\\b b.txt")};
    // The list text ends each path with CR LF, and the name ends each path with two blanks.
    EXPECT_EQ(ClipNaming::fileListText(files), QStringLiteral("C:\\a.txt\r\nD:\\b b.txt\r\n"));
    EXPECT_EQ(ClipNaming::fileListName(files), QStringLiteral("C:\\a.txt  D:\\b b.txt  "));
    // The non-Latin character is replaced by one blank in the name.
    EXPECT_EQ(ClipNaming::fileListName({QString::fromUtf8("/home/ü/x")}),
              QStringLiteral("/home/ /x  "));
    EXPECT_EQ(ClipNaming::imageName(QSize(10, 20)), QStringLiteral("Image 10 x 20"));
    EXPECT_EQ(ClipNaming::textUpToNul(QStringLiteral("abc") + QChar(u'\0') + QStringLiteral("def")),
              QStringLiteral("abc"));

    const QString longText = QString(150, u'a') + QStringLiteral("\r\n") + QString(100, u'b');
    // 150 + 2 + 100 = 252 characters. textName keeps the first 200, so the CR LF stays inside.
    EXPECT_EQ(ClipNaming::textName(longText), longText.left(200));
    // A cut at 200 never leaves half of a surrogate pair.
    const QString astral = QString(199, u'x') + QString::fromUtf8("😀");
    // 199 + 2 UTF-16 units: cutting at 200 would split the emoji's surrogate pair, so the whole
    // pair is dropped.
    EXPECT_EQ(ClipNaming::textName(astral), QString(199, u'x'));
    const QString longList = QString(300, u'p');
    // A single 300-character path is cut to 200, trailing blanks included.
    EXPECT_EQ(ClipNaming::fileListName({longList}).size(), 200);
}

// Leading tabs, blanks and line breaks are dropped. Inside the text, each tab, CR, LF, CR LF or
// U+2028 becomes one blank, so "blanks stay  \r\n" ends with three blanks. Input with no other
// characters gives the empty text.
TEST(ClipNaming, DisplayNamesAreOneLineWithoutLeadingBlanks) {
    const struct {
        const char16_t *stored;
        const char16_t *shown;
    } cases[] = {
        {u"\r\nSelect-all copy\r\nsecond line", u"Select-all copy second line"},
        {u"\n\n\t  indented", u"indented"},
        {u"a\tb\rc\nd\u2028e", u"a b c d e"},
        {u"trailing blanks stay  \r\n", u"trailing blanks stay   "},
        {u"plain", u"plain"},
        {u"\r\n\t ", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClipNaming::displayName(QString::fromUtf16(c.stored)),
                  QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.stored).toStdString();
}
