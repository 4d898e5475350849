/*
 * Tests UriList reading text/uri-list into local paths, writing paths back as a URI list and in
 * the form gnomeCopiedFiles gives, and reading that output back.
 */
#include "platform/x11/UriList.h"

#include "RecordedCopy.h"

#include <gtest/gtest.h>

using vb::UriList;
using vb::test::RecordedCopy;

namespace {

TEST(UriList, ReadsAFileManagersCopy) {
    // CRLF between entries, none after the last, a NUL at the end.
    const QStringList expected = {
        QStringLiteral("/home/user/clipsamples/files/sub dir"),
        QStringLiteral("/home/user/clipsamples/files/Gr\u00fc\u00dfe \u20ac.txt"),
        QStringLiteral("/home/user/clipsamples/files/plain.txt"),
        QStringLiteral("/home/user/clipsamples/files/report 2024.txt"),
    };
    // A copy and a cut must give the same four paths from this target.
    for (const char *folder : {"pcmanfm-copy", "pcmanfm-cut"}) {
        const RecordedCopy copy = RecordedCopy::load(QString::fromLatin1(folder));
        EXPECT_EQ(UriList::parseFiles(copy.bytes("text/uri-list")), expected) << folder;
    }
}

TEST(UriList, KeepsOnlyLocalFiles) {
    struct Case {
        const char *name;
        QByteArray list;
        QStringList expected;
    };
    // Percent escapes are decoded, comment and blank lines skipped, and the scheme matched without
    // regard to case. Only entries with no host or localhost are kept. An encoded NUL drops just
    // its own entry, while a raw NUL ends the whole list.
    const Case cases[] = {
        {"LF and a comment",
         "# from a test\nfile:///a/b\n\nfile:///c%23d\n",
         {QStringLiteral("/a/b"), QStringLiteral("/c#d")}},
        {"localhost and the short form",
         "file://localhost/x\r\nFILE:/y\r\n",
         {QStringLiteral("/x"), QStringLiteral("/y")}},
        {"other schemes and hosts",
         "https://example.com/f\r\nfile://server/share/f\r\nmailto:a@b",
         {}},
        {"relative and malformed", "file:relative\nfile://\nfile:///ok", {QStringLiteral("/ok")}},
        {"fragment dropped", "file:///a/b#frag", {QStringLiteral("/a/b")}},
        {"NUL ends the list", QByteArray("file:///a\0file:///b", 19), {QStringLiteral("/a")}},
        {"encoded NUL refused", "file:///a%00b\nfile:///c", {QStringLiteral("/c")}},
        {"surrounding blanks", "  file:///a%20b  \r\n", {QStringLiteral("/a b")}},
        {"empty", QByteArray(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UriList::parseFiles(c.list), c.expected);
    }
}

TEST(UriList, BuildsListsThatReadBack) {
    const QStringList paths = {
        QStringLiteral("/tmp/plain.txt"),
        QStringLiteral("/tmp/with space/Gr\u00fc\u00dfe #1 100%.txt"),
    };
    const QByteArray list = UriList::build(paths);
    // Every entry, the last included, ends with CR LF; space, '#', '%' and non-ASCII bytes are
    // percent-encoded.
    EXPECT_EQ(list, QByteArray("file:///tmp/plain.txt\r\n"
                               "file:///tmp/with%20space/Gr%C3%BC%C3%9Fe%20%231%20100%25.txt\r\n"));
    EXPECT_EQ(UriList::parseFiles(list), paths);

    const QByteArray copied = UriList::gnomeCopiedFiles(paths);
    // The GNOME form is "copy", then the same URIs one per line with LF, and no newline after the
    // last.
    EXPECT_EQ(copied, "copy\n" + QByteArray(list).replace("\r\n", "\n").chopped(1));
}

} // namespace

TEST(UriListPaths, PathsWithRepeatedLeadingSlashesStayLocalFiles) {
    // "file:////home/u/a.txt" reads as "//home/u/a.txt", the same file as
    // "/home/u/a.txt"; written back as it stands it would become a URI with
    // an empty host part followed by a host name, no longer a local file.
    const QStringList read = UriList::parseFiles("file:////home/u/a.txt\r\nfile:////\r\n");
    ASSERT_EQ(read, (QStringList{QStringLiteral("//home/u/a.txt"), QStringLiteral("//")}));
    // Building collapses the leading slashes to one, so the list reads back as plain absolute
    // paths.
    EXPECT_EQ(UriList::parseFiles(UriList::build(read)),
              (QStringList{QStringLiteral("/home/u/a.txt"), QStringLiteral("/")}));
    EXPECT_EQ(UriList::gnomeCopiedFiles({QStringLiteral("//home/u/a.txt")}),
              QByteArray("copy\nfile:///home/u/a.txt"));
}
