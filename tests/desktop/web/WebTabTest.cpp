// The web tab on a real X desktop with the real browser engine, against a
// local `python3 -m http.server` on 127.0.0.1.
#include "ui/WebBrowserTab.h"

#include "ui/BrowserView.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

// The browser engine's own code frees some objects through a base type of a
// different size; the address sanitizer reports that inside the engine on
// every page load. Only that one check is turned off, and only for this test
// program; everything else the sanitizers check still holds here.
extern "C" const char *__asan_default_options() {
    return "new_delete_type_mismatch=0";
}

namespace vb {
namespace {

using namespace Qt::StringLiterals;

// A static web server over a folder of the test's own pages.
class PageServer {
public:
    PageServer() {
        write(u"a.html"_s, "<html><head><title>Page A</title></head><body>"
                           "<a href=\"b.html\">to b</a></body></html>");
        write(u"b.html"_s, "<html><head><title>Page B</title></head><body>B</body></html>");
        write(u"pixel.png"_s, "not really a picture");
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(VB_SYSTEM_PYTHON),
                        {u"-u"_s, u"-m"_s, u"http.server"_s, u"--bind"_s, u"127.0.0.1"_s,
                         u"--directory"_s, m_dir.path(), QString::number(m_port)});
        m_process.waitForStarted(5000);
        // Ready once it answers.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (socket.waitForConnected(100))
                break;
            QTest::qWait(50);
        }
    }
    ~PageServer() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString url(const QString &page) const {
        return u"http://127.0.0.1:%1/%2"_s.arg(m_port).arg(page);
    }
    // The request lines the server logged so far.
    QString log() {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }

private:
    void write(const QString &name, const QByteArray &bytes) {
        QFile file(QDir(m_dir.path()).filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_log;
};

class WebTabTest : public ::testing::Test {
protected:
    QStringList historyLines() const {
        QFile file(QDir(m_data.path()).filePath(u"_history"_s));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    // Waits for the next finished navigation.
    static bool finished(WebBrowserTab &tab, QSignalSpy &spy, int count) {
        return QTest::qWaitFor([&] { return spy.count() >= count; }, 30000) &&
               !tab.browser()->url().isEmpty();
    }

    QTemporaryDir m_data;
};

TEST_F(WebTabTest, NavigatesAndKeepsTheAddressBoxAndHistory) {
    PageServer server;
    WebBrowserTab tab(m_data.path());
    QSignalSpy done(&tab, &WebBrowserTab::navigationFinished);
    EXPECT_FALSE(tab.isBrowserCreated());
    tab.resize(800, 600);
    tab.show();
    // The first show creates the browser, writes the start page and opens it.
    ASSERT_TRUE(tab.isBrowserCreated());
    ASSERT_TRUE(finished(tab, done, 1));
    const QString start =
        QUrl::fromLocalFile(QDir(m_data.path()).filePath(u"index.html"_s)).toString();
    EXPECT_TRUE(QFile::exists(QDir(m_data.path()).filePath(u"index.html"_s)));
    EXPECT_EQ(tab.addressText(), start);
    EXPECT_EQ(historyLines(), QStringList({start}));

    ASSERT_TRUE(tab.navigate(server.url(u"a.html"_s)));
    ASSERT_TRUE(finished(tab, done, 2));
    EXPECT_EQ(tab.addressText(), server.url(u"a.html"_s));
    EXPECT_EQ(tab.browser()->title(), u"Page A"_s);
    ASSERT_TRUE(tab.navigate(server.url(u"b.html"_s)));
    ASSERT_TRUE(finished(tab, done, 3));
    EXPECT_EQ(tab.browser()->title(), u"Page B"_s);

    tab.back();
    ASSERT_TRUE(finished(tab, done, 4));
    EXPECT_EQ(tab.addressText(), server.url(u"a.html"_s));
    tab.forward();
    ASSERT_TRUE(finished(tab, done, 5));
    EXPECT_EQ(tab.addressText(), server.url(u"b.html"_s));
    // Every address once, in the order first visited; the list holds them sorted.
    EXPECT_EQ(historyLines(),
              QStringList({start, server.url(u"a.html"_s), server.url(u"b.html"_s)}));
    EXPECT_EQ(tab.addressBox()->count(), 3);

    // Enter in the address box opens what is typed.
    tab.addressBox()->setEditText(server.url(u"a.html"_s));
    QTest::keyClick(tab.addressBox()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(finished(tab, done, 6));
    EXPECT_EQ(tab.browser()->title(), u"Page A"_s);
    EXPECT_EQ(historyLines().size(), 3);
}

TEST_F(WebTabTest, AddressBoxRulesAndRefusedSchemes) {
    WebBrowserTab tab(m_data.path());
    QComboBox *box = tab.addressBox();
    box->setEditText(u"www."_s);
    EXPECT_EQ(box->currentText(), u"http://www."_s);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 11);
    box->setEditText(u"www.example.com"_s);
    EXPECT_EQ(box->currentText(), u"www.example.com"_s);
    for (const QString &address :
         {u"steam://run/1"_s, u"javascript:alert(1)"_s, u"data:text/html,<b>x</b>"_s, u""_s})
        EXPECT_FALSE(tab.navigate(address)) << address.toStdString();
    // Nothing refused created the browser.
    EXPECT_FALSE(tab.isBrowserCreated());
}

TEST_F(WebTabTest, ClipHtmlRunsNoScriptAndLoadsNothingFromElsewhere) {
    PageServer server;
    WebBrowserTab tab(m_data.path());
    tab.resize(800, 600);
    tab.show();
    QSignalSpy done(&tab, &WebBrowserTab::navigationFinished);
    ASSERT_TRUE(finished(tab, done, 1));
    tab.showUntrustedHtml(u"<html><head><title>clip</title></head><body><p>clip text</p>"
                          u"<script>document.title = 'script ran';</script>"
                          u"<img src=\"%1\"></body></html>"_s.arg(server.url(u"pixel.png"_s)));
    ASSERT_TRUE(finished(tab, done, 2));
    QString text;
    tab.browser()->toPlainText([&text](const QString &plain) { text = plain; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 10000));
    EXPECT_TRUE(text.contains(u"clip text"_s));
    QTest::qWait(500);
    EXPECT_EQ(tab.browser()->title(), u"clip"_s);
    EXPECT_FALSE(server.log().contains(u"pixel.png"_s)) << server.log().toStdString();
    // A clip shown this way is no visit.
    EXPECT_EQ(historyLines().size(), 1);
    // The ordinary pages run scripts and load as before.
    ASSERT_TRUE(tab.navigate(server.url(u"a.html"_s)));
    ASSERT_TRUE(finished(tab, done, 3));
    EXPECT_EQ(tab.browser()->title(), u"Page A"_s);
}

TEST_F(WebTabTest, ABrowserThatCannotBeCreatedReportsItOnce) {
    qputenv("QTWEBENGINE_PROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    WebBrowserTab tab(m_data.path());
    QSignalSpy lost(&tab, &WebBrowserTab::unavailable);
    EXPECT_FALSE(tab.ensureBrowser());
    EXPECT_FALSE(tab.navigate(u"http://127.0.0.1/"_s));
    qunsetenv("QTWEBENGINE_PROCESS_PATH");
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(tab.isAvailable());
}

} // namespace
} // namespace vb

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "desktop tests need an X display: run them through run-with-xvfb.sh\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The engine refuses to run as root with its sandbox on; software
    // rendering on a display without a GPU.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
