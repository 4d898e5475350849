/*
 * Tests that EditCache turns captured text, rich text and file lists into a stored payload, and
 * that both a second EditCache loading that payload and the document-free RtfReader::plainText
 * recover the same text. Each test captures into one cache and reads back through a fresh one, so
 * no state carries over between them. Character formats, line-ending normalisation, truncation at
 * NUL, tables and the non-RTF fallback are each checked against both readers.
 */
#include "store/EditCache.h"
#include "store/RtfReader.h"
#include "support/TestPaths.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Returns the format of the character at position. A cursor's charFormat is that of the character
// before it, so the cursor is placed one past position. The const_cast is needed only because
// QTextCursor takes a non-const document.
QTextCharFormat formatAt(const QTextDocument &document, int position) {
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

} // namespace

TEST(EditCache, CapturedTextIsOneFormatRtfThatReadsBackExactly) {
    EditCache capture;
    capture.setCapturedText(QStringLiteral("abc"), QStringLiteral("Arial"), 10);
    const QByteArray payload = capture.payload();
    EXPECT_TRUE(payload.startsWith("{\\rtf"));
    EXPECT_EQ(RtfReader::plainText(payload), QStringLiteral("abc"));

    EditCache reader;
    reader.loadPayload(payload);
    EXPECT_EQ(reader.plainText(), QStringLiteral("abc"));
    // Positions 0 and 2 are the first and last of the three characters, so the whole run must
    // carry the single family and size given to setCapturedText, in black.
    for (int position : {0, 2}) {
        const QTextCharFormat format = formatAt(reader.document(), position);
        EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
        EXPECT_EQ(format.fontPointSize(), 10);
        EXPECT_EQ(format.foreground().color(), QColor(Qt::black));
    }
}

TEST(EditCache, CapturedTextKeepsEveryCharacterUpToTheFirstNul) {
    struct Row {
        QString copied;
        QString stored;
    };
    // Each row pairs what was copied with what reads back. CRLF and a lone CR become LF, and
    // leading and trailing blanks and empty lines stay. Everything from the first NUL on is
    // dropped. Non-ASCII text, emoji, braces and backslashes survive RTF escaping, and an empty
    // string stays empty.
    const Row rows[] = {
        {QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\nb\n")},
        {QStringLiteral("\n\n  lead and trail  \n"), QStringLiteral("\n\n  lead and trail  \n")},
        {QStringLiteral("tab\there\rcr"), QStringLiteral("tab\there\ncr")},
        {QStringLiteral("cut") + QChar(u'\0') + QStringLiteral("lost"), QStringLiteral("cut")},
        {QString::fromUtf8("€ ü ß 日本 😀 {braces} back\\slash"),
         QString::fromUtf8("€ ü ß 日本 😀 {braces} back\\slash")},
        {QString(), QString()},
    };
    for (const Row &row : rows) {
        EditCache capture;
        capture.setCapturedText(row.copied, QStringLiteral("Liberation Sans"), 12);
        EditCache reader;
        reader.loadPayload(capture.payload());
        EXPECT_EQ(reader.plainText(), row.stored) << row.copied.toStdString();
        // RtfReader::plainText reads the same payload without building a document and must give
        // the same stored text.
        EXPECT_EQ(RtfReader::plainText(capture.payload()), row.stored) << row.copied.toStdString();
    }
}

// A spreadsheet range copied as rich text stays a table in the stored payload; its text (the
// clip's name, rules, search) is a line per row with tab-separated cells, as the spreadsheet's
// own text.
TEST(EditCache, SpreadsheetRangeKeepsItsTable) {
    // Gives the table only when the root frame has exactly one child frame and that frame is a
    // table. An extra frame or a non-table frame gives null, which fails the ASSERT.
    const auto tableIn = [](const QTextDocument &document) {
        const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
        return frames.size() == 1 ? qobject_cast<QTextTable *>(frames.first()) : nullptr;
    };
    // One line per row with tab-separated cells and no newline after the last row; four rows of
    // three cells, as the table checks below expect.
    const QString text =
        QString::fromUtf8("Name\tQty\tPrice\nÄpfel\t3\t1.5\nComma, Inc\t10\t2.25\n日本\t7\t0.5");
    EditCache capture;
    ASSERT_TRUE(
        capture.setRichText(test::readFixture(QStringLiteral("rtf/lo-calc-clipboard.rtf.bin"))));
    const QTextTable *table = tableIn(capture.document());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 4);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(capture.plainText(), text);

    // Reloading the payload must rebuild the table itself, not just its text.
    EditCache reader;
    reader.loadPayload(capture.payload());
    ASSERT_TRUE(tableIn(reader.document()));
    EXPECT_EQ(reader.plainText(), text);
    EXPECT_EQ(RtfReader::plainText(capture.payload()), text);
}

TEST(EditCache, FileListRoundTripsAsLines) {
    const QStringList paths = {QStringLiteral("/home/user/a.txt"),
                               QString::fromUtf8("/home/user/b b ü.txt")};
    EditCache capture;
    // File lists arrive as CRLF-terminated lines. They read back with LF, and lines() gives the
    // paths without an empty entry for the final terminator.
    capture.setPlainText(paths.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EditCache reader;
    reader.loadPayload(capture.payload());
    EXPECT_EQ(reader.plainText(), paths.join(u'\n') + u'\n');
    EXPECT_EQ(reader.lines(), paths);
}

TEST(EditCache, PayloadThatIsNotRtfLoadsAsPlainText) {
    struct Row {
        QByteArray payload;
        QString text;
    };
    // Payloads without an RTF header load as text. CRLF becomes LF, valid UTF-8 decodes as UTF-8,
    // other bytes fall back to a single-byte code page, and an empty payload gives empty text.
    const Row rows[] = {
        {QByteArray("C:\\a.txt\r\nD:\\b b.txt\r\n"), QStringLiteral("C:\\a.txt\nD:\\b b.txt\n")},
        {QString::fromUtf8("grüße").toUtf8(), QString::fromUtf8("grüße")},
        // Bytes that are not UTF-8 were written under a single-byte code page.
        {QByteArray("gr\xfc\xdf"
                    "e"),
         QString::fromUtf8("grüße")},
        {QByteArray(), QString()},
    };
    for (const Row &row : rows) {
        EditCache reader;
        reader.loadPayload(row.payload);
        EXPECT_EQ(reader.plainText(), row.text) << row.payload.toStdString();
        // Search and rules read text without a document; they must agree.
        EXPECT_EQ(RtfReader::plainText(row.payload), row.text) << row.payload.toStdString();
    }
    // lines() splits the loaded text at LF, giving the two paths with no empty trailing entry.
    EditCache files;
    files.loadPayload(rows[0].payload);
    EXPECT_EQ(files.lines(),
              (QStringList{QStringLiteral("C:\\a.txt"), QStringLiteral("D:\\b b.txt")}));
}

TEST(EditCache, RichTextThatIsNotRtfIsRefused) {
    EditCache edit;
    edit.setPlainText(QStringLiteral("kept"));
    // Input that is not RTF is refused with false and the earlier content stays in place, as the
    // check for "kept" shows.
    EXPECT_FALSE(edit.setRichText("<html>not rtf</html>"));
    EXPECT_EQ(edit.plainText(), QStringLiteral("kept"));
    // Group braces and the bold control word are formatting only, so the text reads "bold plain".
    EXPECT_TRUE(edit.setRichText("{\\rtf1\\ansi {\\b bold} plain}"));
    EXPECT_EQ(edit.plainText(), QStringLiteral("bold plain"));
}
