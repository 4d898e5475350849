/*
 * Tests the desktop integration helper. execValue quotes and escapes a program path for an Exec
 * line. An autostart .desktop entry is created, rewritten and removed in a given or default
 * folder. open turns text into URLs for the desktop to open. URL handlers registered with
 * QDesktopServices catch those URLs, so no real application starts.
 */
#include "platform/x11/XdgShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using vb::XdgShell;
using namespace Qt::Literals::StringLiterals;

namespace {

// A path is quoted only when it holds a space or a reserved character, and % is doubled either
// way.
TEST(XdgShell, ExecValueQuotesAndEscapesAsDesktopEntriesRequire) {
    struct Case {
        QString program;
        QString exec;
    };
    const Case cases[] = {
        {u"/usr/bin/vellumbox"_s, u"/usr/bin/vellumbox"_s},
        {u"/opt/My Apps/vellumbox"_s, u"\"/opt/My Apps/vellumbox\""_s},
        // % is a field code: doubled, with or without quotes.
        {u"/opt/100%/vb"_s, u"/opt/100%%/vb"_s},
        {u"/opt/100% sure/vb"_s, u"\"/opt/100%% sure/vb\""_s},
        // Inside quotes " ` $ \ take a backslash, and the string escapes of
        // the file then double every backslash.
        {u"/opt/a$b/vb"_s, u"\"/opt/a\\\\$b/vb\""_s},
        {u"/opt/a\"b/vb"_s, u"\"/opt/a\\\\\"b/vb\""_s},
        {u"/opt/a`b/vb"_s, u"\"/opt/a\\\\`b/vb\""_s},
        {u"/opt/a\\b/vb"_s, u"\"/opt/a\\\\\\\\b/vb\""_s},
        {u"/opt/it's/vb"_s, u"\"/opt/it's/vb\""_s},
        {u"/opt/a;b|c&d/vb"_s, u"\"/opt/a;b|c&d/vb\""_s},
        {u"/opt/new\nline/vb"_s, u"\"/opt/new\\nline/vb\""_s},
        {u"/opt/tab\there"_s, u"\"/opt/tab\\there\""_s},
        {u"/opt/ünïcode/vb"_s, u"/opt/ünïcode/vb"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XdgShell::execValue(c.program), c.exec) << c.program.toStdString();
}

TEST(XdgShell, AutostartEntryIsWrittenAndRemoved) {
    QTemporaryDir dir;
    // The folder does not exist yet, so setStartAtLogin must create it.
    const QString folder = dir.filePath(u"config/autostart"_s); // does not exist yet
    XdgShell shell(folder);
    EXPECT_FALSE(shell.startsAtLogin());

    ASSERT_TRUE(shell.setStartAtLogin(true, u"/opt/My Apps/vellumbox"_s));
    EXPECT_TRUE(shell.startsAtLogin());
    // The entry is named vellumbox.desktop inside the folder it was given.
    EXPECT_EQ(shell.entryPath(), folder + u"/vellumbox.desktop"_s);
    QFile file(shell.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.first(), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Exec=\"/opt/My Apps/vellumbox\""));
    // Exactly one Exec line, so the entry never holds two commands.
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                            [](const QByteArray &l) { return l.startsWith("Exec="); }),
              1);

    // Turning it on again replaces the program.
    ASSERT_TRUE(shell.setStartAtLogin(true, u"/usr/bin/vellumbox"_s));
    // After the rewrite the file must equal desktopEntry's output byte for byte.
    EXPECT_EQ(XdgShell::desktopEntry(u"/usr/bin/vellumbox"_s), [&] {
        QFile f(shell.entryPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());

    ASSERT_TRUE(shell.setStartAtLogin(false, QString()));
    EXPECT_FALSE(shell.startsAtLogin());
    // Turning it off when it is already off still succeeds, but turning it on with no program
    // fails.
    EXPECT_TRUE(shell.setStartAtLogin(false, QString()));
    EXPECT_FALSE(shell.setStartAtLogin(true, QString()));
}

TEST(XdgShell, DefaultFolderFollowsXdgConfigHome) {
    QTemporaryDir dir;
    // The variable is saved and restored so other tests in the process see their original
    // environment.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    XdgShell shell;
    EXPECT_EQ(shell.entryPath(), dir.path() + u"/autostart/vellumbox.desktop"_s);
    // An empty saved value is treated as unset.
    if (saved.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

// Receives the URLs that QDesktopServices::openUrl passes to a registered handler, by calling the
// slot named "handle".
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void handle(const QUrl &url) { urls.append(url); }
};

TEST(XdgShell, OpensAddressesAndPathsAsUrls) {
    UrlRecorder recorder;
    for (const char *scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "handle");
    QTemporaryDir dir;
    const QString existing = dir.filePath(u"a file #1.txt"_s);
    // Creates the file, so one case is a path that exists and another is one that does not.
    QFile(existing).open(QIODevice::WriteOnly);

    XdgShell shell(dir.path());
    struct Case {
        QString input;
        QUrl expected;
    };
    const Case cases[] = {
        {u"https://example.org/a?b=1#c"_s, QUrl(u"https://example.org/a?b=1#c"_s)},
        {u"mailto:someone@example.org"_s, QUrl(u"mailto:someone@example.org"_s)},
        {u"www.example.org"_s, QUrl(u"http://www.example.org"_s)},
        {existing, QUrl::fromLocalFile(existing)},
        {u"/no/such/dir/x y.txt"_s, QUrl::fromLocalFile(u"/no/such/dir/x y.txt"_s)},
    };
    for (const Case &c : cases) {
        recorder.urls.clear();
        EXPECT_TRUE(shell.open(c.input)) << c.input.toStdString();
        ASSERT_EQ(recorder.urls.size(), 1) << c.input.toStdString();
        EXPECT_EQ(recorder.urls.first(), c.expected) << c.input.toStdString();
    }
    recorder.urls.clear();
    // Empty and blank input return false without reaching any handler.
    EXPECT_FALSE(shell.open(QString()));
    EXPECT_FALSE(shell.open(u"   "_s));
    EXPECT_TRUE(recorder.urls.isEmpty());
    // Unregisters the handlers so later tests do not send URLs to a recorder that no longer
    // exists.
    for (const char *scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

} // namespace

#include "XdgShellTest.moc"
