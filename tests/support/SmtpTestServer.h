#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vb::test {

// A real SMTP server on 127.0.0.1 for one test (tests/support/smtp_server.py,
// aiosmtpd): STARTTLS with a certificate made with openssl for 127.0.0.1,
// AUTH with one user name and password, every delivered message kept as a
// file. Stopped when the object goes.
class SmtpTestServer {
public:
    enum class Behaviour {
        Normal,
        // Accepts connections and never answers.
        Mute,
        // Closes the connection halfway through the message.
        DropInData,
    };

    // `tls` offers STARTTLS; an empty `user` offers no AUTH.
    explicit SmtpTestServer(bool tls, const QString &user = {}, const QString &password = {},
                            Behaviour behaviour = Behaviour::Normal);
    ~SmtpTestServer();

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // "127.0.0.1:port", as the "smtpserver" setting holds it.
    QString address() const;
    // The certificate the server shows, to trust in the client.
    QString certificatePath() const;

    // The messages delivered so far, oldest first, as received.
    QList<QByteArray> messages() const;
    // Lines of envelope.log ("tls FROM -> TO,TO") and auth.log ("ok NAME").
    QStringList envelopes() const;
    QStringList authAttempts() const;

private:
    QStringList lines(const QString &name) const;

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// One part of a MIME message: its headers (names lower-case) and body.
struct MimePart {
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// The top-level headers and body of a message, unfolded.
MimePart parseMimePart(const QByteArray &bytes);
// The parts of a multipart body between the boundaries, and the text
// before the first boundary (the preamble).
QList<MimePart> splitMultipart(const MimePart &message, QByteArray *preamble = nullptr);
// A header parameter ("boundary", "filename") from a header value.
QByteArray headerParameter(const QByteArray &value, const QByteArray &name);

} // namespace vb::test
