/*
 * Exercises three file-backed helpers. AddressHistory keeps one address per CRLF-ended line and
 * writes a new one only when its match rule finds it nowhere in the file. BookmarkPost builds a
 * query address with every value percent-encoded. WebStartPage writes a start page into a
 * directory once and leaves an existing one alone. A fixture gives each history test a fresh
 * temporary directory and reads or overwrites the history file directly, so tests can seed damaged
 * content and check the exact bytes written.
 */
#include "tools/AddressHistory.h"
#include "tools/BookmarkPost.h"
#include "tools/WebStartPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vb {
namespace {

using namespace Qt::StringLiterals;

class AddressHistoryTest : public ::testing::Test {
protected:
    // The history file sits in the fixture's temporary directory, which is removed with the
    // fixture.
    QString path() const { return QDir(m_dir.path()).filePath(u"_history"_s); }
    QByteArray contents() const {
        QFile file(path());
        // A missing or unreadable file reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QByteArray &bytes) const {
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QTemporaryDir m_dir;
};

TEST_F(AddressHistoryTest, AddsEachAddressOnceByItsMatchRule) {
    // Web history: an address is known when it ends a line.
    const AddressHistory web(path(), AddressHistory::Match::AtLineEnd);
    EXPECT_TRUE(web.entries().isEmpty());
    EXPECT_TRUE(web.add(u"http://a.example/long/page"_s));
    EXPECT_FALSE(web.add(u"http://a.example/long/page"_s));
    // "page" is the tail of the first line, so AtLineEnd treats it as already present.
    EXPECT_FALSE(web.add(u"page"_s)); // the tail of a line already there
    EXPECT_TRUE(web.add(u"http://a.example/long"_s));
    // An address that carries a line break is refused, and the contents check below shows that
    // none of it was written.
    EXPECT_FALSE(web.add(u"http://x\r\nhttp://y"_s));
    EXPECT_EQ(contents(), "http://a.example/long/page\r\nhttp://a.example/long\r\n");
    // E-mail history: anywhere in the file, even inside a longer address.
    write("friend@example.org\r\n");
    const AddressHistory mail(path(), AddressHistory::Match::Anywhere);
    EXPECT_FALSE(mail.add(u"end@example.org"_s));
    EXPECT_TRUE(mail.add(u"other@example.org"_s));
    EXPECT_EQ(mail.entries(), QStringList({u"friend@example.org"_s, u"other@example.org"_s}));
}

TEST_F(AddressHistoryTest, ListsOnlyUsableLinesOfADamagedFile) {
    QByteArray bytes = "http://good.example/\r\n";
    bytes += QByteArray(100000, 'x') + "\r\n";
    bytes += QByteArray("bin\x01\x02\xff\xfe", 7) + "\n";
    bytes += "http://good.example/\n";
    bytes += "http://last.example/";
    write(bytes);
    const AddressHistory history(path(), AddressHistory::Match::AtLineEnd);
    // The over-long line, the line of control and non-UTF-8 bytes, and the repeated address all
    // drop out of the list. A bare LF ends a line just as CRLF does.
    EXPECT_EQ(history.entries(),
              QStringList({u"http://good.example/"_s, u"http://last.example/"_s}));
    // A last line without a line break gets one before the next address.
    EXPECT_TRUE(history.add(u"http://new.example/"_s));
    EXPECT_TRUE(contents().endsWith("http://last.example/\r\nhttp://new.example/\r\n"));
}

TEST(BookmarkPost, EncodesEveryValue) {
    EXPECT_EQ(BookmarkPost::address(u"https://bookmarks.example/"_s, u"me & you"_s,
                                    u"http://a.example/?q=1&r=2#top"_s, u"Title: ü"_s,
                                    u"line one\r\nline two"_s),
              u"https://bookmarks.example/me%20%26%20you?url=http%3A%2F%2Fa.example%2F%3Fq%3D1%"
              u"26r%3D2%23top&title=Title%3A%20%C3%BC&notes=line%20one%0D%0Aline%20two"_s);
}

TEST(WebStartPage, WrittenOnceAndKept) {
    QTemporaryDir dir;
    const QString path = WebStartPage::ensure(dir.path());
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    file.close();
    // Eight CRLF line ends and three links pin down the page's layout.
    EXPECT_EQ(html.count("\r\n"), 8);
    EXPECT_TRUE(html.contains("Welcome to Vellumbox"));
    EXPECT_EQ(html.count("<a href="), 3);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    // A second ensure returns the same path and keeps the overwritten content, so the existing
    // page is not rewritten.
    EXPECT_EQ(WebStartPage::ensure(dir.path()), path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "mine");
}

} // namespace
} // namespace vb
