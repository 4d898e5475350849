/*
 * Tests the mail path that sends a clip: parsing the server address and the recipient list,
 * loading the sender from its module, and sending through an SMTP server run locally by the test.
 * The fixture's send() writes the clip as an attachment in a temporary folder and composes the
 * message. It then connects the observer callbacks to fixture fields, which the tests inspect
 * after the call. The cases cover STARTTLS with login, refusal to log in without encryption,
 * certificate checks, failures and cancellation, and a large picture that must arrive byte for
 * byte.
 */
#include "tools/SmtpSender.h"
#include "tools/ClipMail.h"
#include "tools/MailAddressList.h"
#include "tools/SmtpSenderModule.h"
#include "tools/SmtpServerAddress.h"

#include "support/SmtpTestServer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace vb {
namespace {

using namespace Qt::StringLiterals;
using Outcome = SmtpSender::Outcome;
using test::SmtpTestServer;

// A host without a port gets 25. Port 465 switches the scheme to smtps. A bare IPv6 address is
// bracketed. Empty, zero, out-of-range (above 65535) or trailing-text ports are refused, as are
// user parts, paths, schemes and spaces.
TEST(SmtpServerAddress, ReadsHostAndPort) {
    const struct {
        const char *text;
        bool valid;
        const char *url;
    } cases[] = {
        {"mail.example.com", true, "smtp://mail.example.com:25"},
        {" mail.example.com ", true, "smtp://mail.example.com:25"},
        {"mail.example.com:587", true, "smtp://mail.example.com:587"},
        {"mail.example.com:465", true, "smtps://mail.example.com:465"},
        {"127.0.0.1:2525", true, "smtp://127.0.0.1:2525"},
        {"[::1]:2525", true, "smtp://[::1]:2525"},
        {"::1", true, "smtp://[::1]:25"},
        {"", false, ""},
        {"mail.example.com:", false, ""},
        {"mail.example.com:0", false, ""},
        {"mail.example.com:70000", false, ""},
        {"mail.example.com:25x", false, ""},
        {"user@mail.example.com", false, ""},
        {"mail.example.com/evil", false, ""},
        {"smtp://mail.example.com", false, ""},
        {"mail example.com", false, ""},
    };
    for (const auto &c : cases) {
        const std::optional<SmtpServerAddress> address =
            SmtpServerAddress::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(address.has_value(), c.valid) << c.text;
        // The URL is compared only when both sides agree the address is valid; a wrong acceptance
        // is already reported by the check above.
        if (address && c.valid) {
            EXPECT_EQ(address->url(), QString::fromUtf8(c.url)) << c.text;
        }
    }
}

// A display name is stripped down to the address in angle brackets. A single bad entry, an
// embedded CR or LF, a broken quote, or a list of only separators rejects the whole list. Every
// rejection must also fill `problem`.
TEST(MailAddressList, SplitsListsAndRefusesWhatCouldChangeTheMessage) {
    const struct {
        const char *text;
        QStringList addresses;
    } cases[] = {
        {"someone@example.com", {u"someone@example.com"_s}},
        {" a@example.com, b@example.org;c@example.net ",
         {u"a@example.com"_s, u"b@example.org"_s, u"c@example.net"_s}},
        {"Some One <one@example.com>", {u"one@example.com"_s}},
        {"a@example.com\r\nBcc: victim@example.com", {}},
        {"a@example.com\nDATA", {}},
        {"a@example.com, garbage", {}},
        {"<a@example.com", {}},
        {"a@@example.com", {}},
        {"a@exa mple.com", {}},
        {"\"Quote\\\" <x@example.com>", {}},
        {"", {}},
        {" , ; ", {}},
    };
    for (const auto &c : cases) {
        QString problem;
        const std::optional<MailRecipients> recipients =
            MailAddressList::parse(QString::fromUtf8(c.text), &problem);
        if (c.addresses.isEmpty()) {
            EXPECT_FALSE(recipients) << c.text;
            EXPECT_FALSE(problem.isEmpty()) << c.text;
        } else {
            ASSERT_TRUE(recipients) << c.text << " " << problem.toStdString();
            EXPECT_EQ(recipients->addresses, c.addresses) << c.text;
        }
    }
}

// Three paths that give no sender: a missing file, a text file named like a module, and a real
// shared library (Qt Core from Qt's libraries folder) that lacks the entry point.
TEST(SmtpSenderModule, ExplainsWhyAModuleCannotGiveASender) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notAModule = folder.filePath(u"vb_mail.so"_s);
    QFile text(notAModule);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a shared object\n");
    text.close();
    const QString noEntryPoint =
        QDir(QLibraryInfo::path(QLibraryInfo::LibrariesPath)).filePath(u"libQt6Core.so.6"_s);
    ASSERT_TRUE(QFileInfo::exists(noEntryPoint));
    for (const QString &path :
         {folder.filePath(u"missing/vb_mail.so"_s), notAModule, noEntryPoint}) {
        QString error;
        EXPECT_FALSE(SmtpSenderModule::createSender(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty()) << path.toStdString();
    }
    // The module this build made gives one, sender after sender.
    QString error;
    // An empty path selects the build's own module, and calling it twice checks that loading it
    // again still yields a sender.
    EXPECT_TRUE(SmtpSenderModule::createSender({}, &error)) << error.toStdString();
    EXPECT_TRUE(SmtpSenderModule::createSender({}, &error)) << error.toStdString();
}

class SmtpSenderTest : public ::testing::Test {
protected:
    // Every fixture test needs a sender, so a module that fails to load stops the test here with
    // the module's error text.
    void SetUp() override {
        QString error;
        m_sender = SmtpSenderModule::createSender({}, &error);
        ASSERT_TRUE(m_sender) << error.toStdString();
    }

    // Sends `bytes` as `fileName` from sender@example.com to the recipients.
    SmtpSender::Result send(const SmtpTestServer &server, const QString &fileName,
                            const QByteArray &bytes, const QString &user = {},
                            const QString &password = {},
                            const QString &to = u"friend@example.org"_s) {
        const std::optional<MailAttachment> attachment =
            ClipMail::writeAttachment(m_data.path(), fileName, bytes);
        EXPECT_TRUE(attachment);
        const std::optional<MailRecipients> recipients = MailAddressList::parse(to);
        EXPECT_TRUE(recipients);
        const MailMessage message =
            ClipMail::compose(u"sender@example.com"_s, *recipients, *attachment);
        SmtpAccount account{*SmtpServerAddress::parse(server.address()), user, password};
        SmtpSender::Observer observer;
        // Statuses pile up in order, while progress keeps only the latest sent/total pair; the
        // tests check that the final pair is complete.
        observer.status = [this](const QString &text) { m_statuses.append(text); };
        observer.progress = [this](qint64 sent, qint64 total) {
            m_lastSent = sent;
            m_total = total;
        };
        // Returns the flag as it is at each poll. CancelsASendThatWaitsOnTheServer sets it before
        // sending, so the first poll already asks to stop.
        observer.cancelRequested = [this] { return m_cancel.load(); };
        return m_sender->send(account, message, m_limits, observer);
    }

    // Copies the current limits and points caFile at the test server's own certificate, so that
    // certificate verifies. Without this, RefusesAServerWhoseCertificateCannotBeVerified shows the
    // sender refusing the server.
    SmtpLimits trusting(const SmtpTestServer &server) {
        SmtpLimits limits = m_limits;
        limits.caFile = server.certificatePath();
        return limits;
    }

    std::unique_ptr<SmtpSender> m_sender;
    QTemporaryDir m_data;
    SmtpLimits m_limits{5, 5, 5, {}};
    QStringList m_statuses;
    qint64 m_lastSent = 0;
    qint64 m_total = 0;
    std::atomic_bool m_cancel{false};
};

// Builds a BMP file in memory from a pattern that depends on position; for example, pixel (10, 3)
// is (10, 3, 30). Bigger sizes give bigger attachments for the large-data tests.
QByteArray bitmapBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x * y) & 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

TEST_F(SmtpSenderTest, DeliversTheClipOverStartTlsWithLogin) {
    SmtpTestServer server(true, u"clipper"_s, u"pa55"_s);
    ASSERT_TRUE(server.isRunning());
    m_limits = trusting(server);
    const struct {
        QString fileName;
        QByteArray bytes;
        QByteArray contentType;
    } clips[] = {
        {u"clip.rtf"_s, "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0\\b Hello\\b0  world\\par}",
         "application/rtf"},
        {u"clip.bmp"_s, bitmapBytes(64, 48), "image/bmp"},
    };
    // Both clips go to the same server, so the message count must grow by exactly one per send.
    int delivered = 0;
    for (const auto &clip : clips) {
        m_statuses.clear();
        const SmtpSender::Result result =
            send(server, clip.fileName, clip.bytes, u"clipper"_s, u"pa55"_s);
        ASSERT_EQ(result.outcome, Outcome::Sent) << result.detail.toStdString();
        ++delivered;
        ASSERT_EQ(server.messages().size(), delivered);
        const test::MimePart message = test::parseMimePart(server.messages().last());
        EXPECT_EQ(message.headers.value("from"), "sender@example.com");
        EXPECT_EQ(message.headers.value("reply-to"), "sender@example.com");
        EXPECT_EQ(message.headers.value("to"), "friend@example.org");
        EXPECT_EQ(message.headers.value("subject"), "Vellumbox Clip");
        EXPECT_TRUE(message.headers.value("content-type").startsWith("multipart/mixed"));
        const QList<test::MimePart> parts = test::splitMultipart(message);
        ASSERT_EQ(parts.size(), 2);
        EXPECT_TRUE(parts[0].headers.value("content-type").startsWith("text/plain"));
        EXPECT_EQ(parts[0].headers.value("content-transfer-encoding"), "7bit");
        EXPECT_TRUE(parts[0].body.startsWith("Vellumbox Image Clip Attached ... \n\n\n"
                                             "A clipping sent directly from Vellumbox"));
        EXPECT_TRUE(parts[1].headers.value("content-type").startsWith(clip.contentType));
        EXPECT_EQ(parts[1].headers.value("content-transfer-encoding"), "base64");
        EXPECT_EQ(test::headerParameter(parts[1].headers.value("content-disposition"), "filename"),
                  clip.fileName.toLatin1());
        EXPECT_EQ(QByteArray::fromBase64(parts[1].body), clip.bytes);
        // The whole message was counted, and the client said what it did.
        EXPECT_GT(m_total, clip.bytes.size());
        EXPECT_EQ(m_lastSent, m_total);
        EXPECT_TRUE(m_statuses.contains(u"Connected"_s));
        EXPECT_EQ(m_statuses.last(), u"Disconnected"_s);
    }
    // One successful login per send shows that each send opens its own session.
    EXPECT_EQ(server.authAttempts(), QStringList({u"ok clipper"_s, u"ok clipper"_s}));
    // The test server marks an envelope made under TLS with a "tls " prefix, so every delivery
    // here must have gone through STARTTLS.
    for (const QString &line : server.envelopes())
        EXPECT_TRUE(line.startsWith(u"tls "_s)) << line.toStdString();
}

TEST_F(SmtpSenderTest, UsesStartTlsWheneverOfferedAndSendsToEveryRecipient) {
    SmtpTestServer server(true);
    ASSERT_TRUE(server.isRunning());
    m_limits = trusting(server);
    const SmtpSender::Result result = send(server, u"clip.rtf"_s, "{\\rtf1 x}", {}, {},
                                           u"a@example.com, B <b@example.org>; c@example.net"_s);
    ASSERT_EQ(result.outcome, Outcome::Sent) << result.detail.toStdString();
    EXPECT_EQ(
        server.envelopes(),
        QStringList({u"tls sender@example.com -> a@example.com,b@example.org,c@example.net"_s}));
}

TEST_F(SmtpSenderTest, NeverSendsCredentialsInClear) {
    // The server offers AUTH without TLS: the client must not log in there.
    SmtpTestServer server(false, u"clipper"_s, u"pa55"_s);
    ASSERT_TRUE(server.isRunning());
    const SmtpSender::Result result =
        send(server, u"clip.rtf"_s, "{\\rtf1 x}", u"clipper"_s, u"pa55"_s);
    EXPECT_EQ(result.outcome, Outcome::NoEncryption);
    EXPECT_TRUE(server.authAttempts().isEmpty());
    EXPECT_TRUE(server.messages().isEmpty());
    // The failure text must not echo the password back.
    EXPECT_FALSE(result.detail.contains(u"pa55"_s));
}

TEST_F(SmtpSenderTest, RefusesAServerWhoseCertificateCannotBeVerified) {
    SmtpTestServer server(true, u"clipper"_s, u"pa55"_s);
    ASSERT_TRUE(server.isRunning());
    // The system's authorities do not know the test's own certificate.
    const SmtpSender::Result result =
        send(server, u"clip.rtf"_s, "{\\rtf1 x}", u"clipper"_s, u"pa55"_s);
    EXPECT_EQ(result.outcome, Outcome::BadCertificate);
    EXPECT_TRUE(server.authAttempts().isEmpty());
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(SmtpSenderTest, FailsOnRefusedLoginConnectionAndMisbehavingServers) {
    {
        SmtpTestServer server(true, u"clipper"_s, u"pa55"_s);
        ASSERT_TRUE(server.isRunning());
        m_limits = trusting(server);
        // A wrong password gives Failed after exactly one refused login and no message.
        EXPECT_EQ(send(server, u"clip.rtf"_s, "{\\rtf1 x}", u"clipper"_s, u"wrong"_s).outcome,
                  Outcome::Failed);
        EXPECT_EQ(server.authAttempts(), QStringList({u"refused clipper"_s}));
        EXPECT_TRUE(server.messages().isEmpty());
        // Without a user name no AUTH is sent; the server then refuses the mail.
        EXPECT_EQ(send(server, u"clip.rtf"_s, "{\\rtf1 x}").outcome, Outcome::Failed);
        EXPECT_TRUE(server.messages().isEmpty());
    }
    {
        // Nobody listens on the port of a server that has gone.
        int port = 0;
        {
            SmtpTestServer gone(false);
            port = gone.port();
        }
        SmtpTestServer server(false);
        SmtpAccount account{*SmtpServerAddress::parse(u"127.0.0.1:%1"_s.arg(port)), {}, {}};
        const MailMessage message = ClipMail::compose(
            u"sender@example.com"_s, *MailAddressList::parse(u"friend@example.org"_s),
            *ClipMail::writeAttachment(m_data.path(), u"clip.rtf"_s, "{\\rtf1 x}"));
        // A default Observer with no callbacks set must not keep the sender from reporting the
        // failure.
        EXPECT_EQ(m_sender->send(account, message, m_limits, {}).outcome, Outcome::Failed);
    }
    {
        SmtpTestServer server(false, {}, {}, SmtpTestServer::Behaviour::Mute);
        ASSERT_TRUE(server.isRunning());
        // Lower limits with a server that never answers must end in Failed within 15000 ms.
        m_limits = SmtpLimits{2, 2, 2, {}};
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(send(server, u"clip.rtf"_s, "{\\rtf1 x}").outcome, Outcome::Failed);
        EXPECT_LT(timer.elapsed(), 15000);
    }
    {
        SmtpTestServer server(false, {}, {}, SmtpTestServer::Behaviour::DropInData);
        ASSERT_TRUE(server.isRunning());
        m_limits = SmtpLimits{5, 5, 5, {}};
        // A 200×200 bitmap gives enough data for the server to drop the connection partway through
        // the message body.
        EXPECT_EQ(send(server, u"clip.bmp"_s, bitmapBytes(200, 200)).outcome, Outcome::Failed);
    }
}

TEST_F(SmtpSenderTest, CancelsASendThatWaitsOnTheServer) {
    SmtpTestServer server(false, {}, {}, SmtpTestServer::Behaviour::Mute);
    ASSERT_TRUE(server.isRunning());
    // With the limits raised, a result in under 5000 ms shows that the cancel request, not the
    // limits, ended the wait.
    m_limits = SmtpLimits{60, 60, 60, {}};
    m_cancel = true;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(send(server, u"clip.rtf"_s, "{\\rtf1 x}").outcome, Outcome::Cancelled);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(SmtpSenderTest, DeliversATwentyMegabytePicture) {
    SmtpTestServer server(true);
    ASSERT_TRUE(server.isRunning());
    m_limits = trusting(server);
    // Starts from a 64×64 bitmap, so the first 4096 bytes are real BMP data, then grows it to 20
    // MiB.
    QByteArray picture = bitmapBytes(64, 64);
    picture.resize(20 * 1024 * 1024);
    // A fixed seed keeps the random filler the same on every run. The 4-byte steps divide 20 MiB
    // exactly, so every byte from 4096 on is overwritten.
    QRandomGenerator random(7);
    for (qsizetype i = 4096; i < picture.size(); i += 4)
        *reinterpret_cast<quint32 *>(picture.data() + i) = random.generate();
    ASSERT_EQ(send(server, u"clip.bmp"_s, picture).outcome, Outcome::Sent);
    ASSERT_EQ(server.messages().size(), 1);
    const QList<test::MimePart> parts =
        test::splitMultipart(test::parseMimePart(server.messages().first()));
    ASSERT_EQ(parts.size(), 2);
    // The decoded attachment must match all 20 MiB exactly, so any lost or altered chunk fails.
    EXPECT_EQ(QByteArray::fromBase64(parts[1].body), picture);
}

} // namespace
} // namespace vb
