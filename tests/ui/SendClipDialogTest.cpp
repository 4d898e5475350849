/*
 * Sends clips through SendClipDialog to a local SMTP test server. The tests check the status text,
 * the progress bar, the address history file and what the server received. setup() builds a
 * SendClipSetup whose data directory is a temporary folder and whose writeAttachment hook counts
 * its calls, so a test can tell whether the dialog got as far as building a message. The dialog's
 * event loop keeps running during a send, so results are awaited with QTRY macros rather than read
 * straight after the click. Failures leave the dialog open with Send enabled; Cancel stops a
 * running send and, with nothing running, closes the dialog.
 */
#include "ui/SendClipDialog.h"

#include "tools/ClipMail.h"

#include "support/SmtpTestServer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vb {
namespace {

using namespace Qt::StringLiterals;
using test::SmtpTestServer;

// The bytes the attachment must carry; the first test compares them with the decoded second MIME
// part.
const QByteArray kClipRtf = "{\\rtf1\\ansi Hello \\b clip\\b0\\par}";

class SendClipDialogTest : public ::testing::Test {
protected:
    SendClipSetup setup(const SmtpTestServer &server, const QString &user = {},
                        const QString &password = {}) {
        SendClipSetup setup{
            .dataDirectory = m_data.path(),
            .sender = u"me@example.com"_s,
            .server = server.address(),
            .user = user,
            .password = password,
            .limits = SmtpLimits{5, 5, 5, server.certificatePath()},
            .mailModule = {},
            .writeAttachment = {},
        };
        // Counts each call before writing clip.rtf into the data directory, so a refused address
        // can be shown to build no attachment.
        setup.writeAttachment = [this] {
            ++m_attachmentsWritten;
            return ClipMail::writeAttachment(m_data.path(), u"clip.rtf"_s, kClipRtf);
        };
        return setup;
    }

    static void type(SendClipDialog &dialog, const QString &text) {
        // Sets the editable text of the address combo box directly.
        dialog.findChild<QComboBox *>(u"addressBox"_s)->setEditText(text);
    }

    static void clickSend(SendClipDialog &dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"sendButton"_s), Qt::LeftButton);
    }

    QByteArray history() const {
        QFile file(QDir(m_data.path()).filePath(u"_emails"_s));
        // A missing _emails file reads as an empty history.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_data;
    int m_attachmentsWritten = 0;
};

TEST_F(SendClipDialogTest, SendsAndStaysOpenForAnother) {
    SmtpTestServer server(true, u"clipper"_s, u"pa55"_s);
    ASSERT_TRUE(server.isRunning());
    SendClipDialog dialog(setup(server, u"clipper"_s, u"pa55"_s));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), u"Send Clip to Email Recipient"_s);
    EXPECT_TRUE(dialog.statusText().isEmpty());

    type(dialog, u"friend@example.org"_s);
    clickSend(dialog);
    // The window goes on while the server works.
    EXPECT_TRUE(dialog.isSending());
    QTRY_COMPARE_WITH_TIMEOUT(dialog.statusText(), u"All Done!"_s, 20000);
    auto *progress = dialog.findChild<QProgressBar *>(u"progressBar"_s);
    // The progress bar ends at its maximum once the send is done.
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(server.messages().size(), 1);
    const QList<test::MimePart> parts =
        test::splitMultipart(test::parseMimePart(server.messages().first()));
    ASSERT_EQ(parts.size(), 2);
    // The second MIME part holds the attachment in base64.
    EXPECT_EQ(QByteArray::fromBase64(parts[1].body), kClipRtf);
    // History stores each address followed by CRLF.
    EXPECT_EQ(history(), "friend@example.org\r\n");
    // The combo box offers the one address held in history.
    EXPECT_EQ(dialog.findChild<QComboBox *>(u"addressBox"_s)->count(), 1);

    // A second message from the same dialog, built afresh; the address the
    // history holds (also as part of a longer one) is not added again.
    type(dialog, u"iend@example.org"_s);
    clickSend(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.statusText(), u"All Done!"_s, 20000);
    type(dialog, u"friend@example.org"_s);
    clickSend(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.statusText(), u"All Done!"_s, 20000);
    // Three messages reached the server, yet history still holds a single line.
    EXPECT_EQ(server.messages().size(), 3);
    EXPECT_EQ(history(), "friend@example.org\r\n");
}

TEST_F(SendClipDialogTest, RefusedLoginAndRefusedConnectionShowUnableToConnect) {
    SmtpTestServer server(true, u"clipper"_s, u"pa55"_s);
    ASSERT_TRUE(server.isRunning());
    SendClipSetup wrongPassword = setup(server, u"clipper"_s, u"nope"_s);
    SendClipSetup nobodyListens = setup(server);
    // Port 1 on the local host, where no server is expected to listen.
    nobodyListens.server = u"127.0.0.1:1"_s;
    // A refused login and a refused connection both end in the same status text.
    for (SendClipSetup *s : {&wrongPassword, &nobodyListens}) {
        SendClipDialog dialog(*s);
        dialog.show();
        type(dialog, u"friend@example.org"_s);
        clickSend(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.statusText(), u"Unable to Connect"_s, 20000);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.findChild<QPushButton *>(u"sendButton"_s)->isEnabled());
    }
    EXPECT_TRUE(server.messages().isEmpty());
    // The address is in history although neither send succeeded, and it appears only once across
    // both dialogs.
    EXPECT_EQ(history(), "friend@example.org\r\n");
}

TEST_F(SendClipDialogTest, SaysSoWhenTheMailModuleCannotBeLoaded) {
    SmtpTestServer server(true);
    ASSERT_TRUE(server.isRunning());
    SendClipSetup s = setup(server);
    // Points at a module file that is never created in the temporary folder, so loading it fails.
    s.mailModule = QDir(m_data.path()).filePath(u"modules/vb_mail.so"_s);
    SendClipDialog dialog(s);
    dialog.show();
    type(dialog, u"friend@example.org"_s);
    clickSend(dialog);
    // Waits for the attempt to end rather than for a fixed status, then checks the message prefix
    // and that the path is quoted back.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isSending(), 10000);
    EXPECT_TRUE(dialog.statusText().startsWith(
        u"Unable to Connect: e-mail cannot be sent, its module could not be loaded ("_s))
        << dialog.statusText().toStdString();
    EXPECT_TRUE(dialog.statusText().contains(u"modules/vb_mail.so"_s));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChild<QPushButton *>(u"sendButton"_s)->isEnabled());
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(SendClipDialogTest, RefusesAddressesThatCouldAddHeadersBeforeAnything) {
    SmtpTestServer server(true);
    ASSERT_TRUE(server.isRunning());
    SendClipDialog dialog(setup(server));
    dialog.show();
    // A CRLF, a bare LF and a comma each let the text carry more than one line or address.
    for (const QString &address : {u"friend@example.org\r\nBcc: x@example.com"_s,
                                   u"friend@example.org\nRCPT TO:<x@example.com>"_s,
                                   u"friend@example.org, not an address"_s}) {
        type(dialog, address);
        clickSend(dialog);
        // Each address is refused at once: no send starts, and the status says why.
        EXPECT_FALSE(dialog.isSending());
        EXPECT_FALSE(dialog.statusText().isEmpty());
    }
    // Nothing was written, stored in history or sent, so the refusal comes before the attachment
    // is built.
    EXPECT_EQ(m_attachmentsWritten, 0);
    EXPECT_TRUE(history().isEmpty());
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(SendClipDialogTest, CancelEndsASendToAServerThatNeverAnswers) {
    // With the Mute behaviour the send never completes on its own.
    SmtpTestServer server(false, {}, {}, SmtpTestServer::Behaviour::Mute);
    ASSERT_TRUE(server.isRunning());
    SendClipSetup s = setup(server);
    // The limits are larger than in the other tests, so the ending seen below comes from Cancel.
    s.limits = SmtpLimits{60, 60, 60, {}};
    SendClipDialog dialog(s);
    dialog.show();
    type(dialog, u"friend@example.org"_s);
    clickSend(dialog);
    // Timers of the user-interface thread still run during the send.
    bool ticked = false;
    QTimer::singleShot(200, [&ticked] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, 5000);
    EXPECT_TRUE(dialog.isSending());
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
    // Cancel during a send reports Cancelled and keeps the dialog open.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.statusText(), u"Cancelled"_s, 5000);
    EXPECT_TRUE(dialog.isVisible());
    // Cancel with nothing running closes the dialog.
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace vb
