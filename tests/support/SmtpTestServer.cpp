/*
 * Runs a Python SMTP server as a child process for one test, with its state in a temporary folder:
 * the constructor optionally makes a self-signed certificate with openssl, builds the script's
 * arguments, starts it and reads the port from its first output line. The destructor stops it. The
 * accessors read back what the script left in that folder: numbered message files and line logs.
 * Three free helpers take a received message apart: parseMimePart splits headers from body,
 * headerParameter pulls one parameter from a header value, and splitMultipart feeds each part
 * between boundaries back through parseMimePart.
 */
#include "support/SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vb::test {

using namespace Qt::StringLiterals;

SmtpTestServer::SmtpTestServer(bool tls, const QString &user, const QString &password,
                               Behaviour behaviour) {
    // With no usable folder nothing is started and m_port stays 0, so isRunning reports false.
    if (!m_dir.isValid())
        return;
    // The script path is a build-time constant; the server writes its logs and messages into the
    // temporary folder.
    QStringList arguments{QStringLiteral(VB_SMTP_TEST_SERVER), u"--dir"_s, m_dir.path()};
    if (tls) {
        const QString cert = m_dir.filePath(u"cert.pem"_s);
        const QString key = m_dir.filePath(u"key.pem"_s);
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(u"openssl"_s,
                      {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                       u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, key, u"-out"_s,
                       cert, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s,
                       u"subjectAltName=IP:127.0.0.1"_s});
        // If openssl is missing, times out or fails, no server starts and the object reports not
        // running.
        const bool made = openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        if (!made)
            return;
        arguments << u"--tls"_s << cert << key;
    }
    if (!user.isEmpty())
        arguments << u"--user"_s << user << u"--password"_s << password;
    if (behaviour == Behaviour::Mute)
        arguments << u"--mute"_s;
    if (behaviour == Behaviour::DropInData)
        arguments << u"--drop-in-data"_s;
    // The server's stderr goes to the test's own stderr, while stdout stays readable for the port
    // line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VB_SYSTEM_PYTHON), arguments);
    if (!m_process.waitForStarted(5000))
        return;
    // Waits up to 10 s per read until a full line is available; the empty body is intended, since
    // the loop condition does all the work.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    // toInt gives 0 for missing or non-numeric output, which leaves the server reported as not
    // running.
    m_port = m_process.readLine().trimmed().toInt();
}

SmtpTestServer::~SmtpTestServer() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing stdin is the first request to stop; only if the script has not exited within 5 s is
    // it killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString SmtpTestServer::address() const {
    return u"127.0.0.1:%1"_s.arg(m_port);
}

QString SmtpTestServer::certificatePath() const {
    return m_dir.filePath(u"cert.pem"_s);
}

QList<QByteArray> SmtpTestServer::messages() const {
    QList<QByteArray> result;
    // Message files are numbered from 1; reading stops at the first number that cannot be opened,
    // so a gap hides later files.
    for (int n = 1;; ++n) {
        QFile file(m_dir.filePath(u"message-%1.eml"_s.arg(n)));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        result.append(file.readAll());
    }
}

QStringList SmtpTestServer::lines(const QString &name) const {
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Empty lines, including the one after the final newline, are dropped.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList SmtpTestServer::envelopes() const {
    return lines(u"envelope.log"_s);
}

QStringList SmtpTestServer::authAttempts() const {
    return lines(u"auth.log"_s);
}

// CRLF is first turned into LF, so the first blank line ("\n\n") marks where headers end. Without
// one, the whole text is headers and the body is empty.
MimePart parseMimePart(const QByteArray &bytes) {
    MimePart part;
    QByteArray text = bytes;
    text.replace("\r\n", "\n");
    const qsizetype end = text.indexOf("\n\n");
    const QByteArray head = end < 0 ? text : text.left(end);
    part.body = end < 0 ? QByteArray() : text.mid(end + 2);
    QByteArray name;
    for (const QByteArray &line : head.split('\n')) {
        // A line starting with a space or tab continues the previous header and is appended after
        // one space; it is dropped if no header has been seen yet.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !name.isEmpty()) {
            part.headers[name] += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Lines with no colon, or starting with one, have no header name and are skipped. A
        // repeated name keeps only its last value.
        if (colon <= 0)
            continue;
        name = line.left(colon).trimmed().toLower();
        part.headers[name] = line.mid(colon + 1).trimmed();
    }
    return part;
}

QByteArray headerParameter(const QByteArray &value, const QByteArray &name) {
    // Matches the name followed by =, with optional quotes, capturing up to the next quote or
    // semicolon; for example `multipart/mixed; boundary="b1"` with name "boundary" gives "b1". The
    // name is placed into the pattern unescaped.
    const QRegularExpression pattern(QString::fromLatin1(name) + u"\\s*=\\s*\"?([^\";]+)\"?"_s,
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(value));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QList<MimePart> splitMultipart(const MimePart &message, QByteArray *preamble) {
    const QByteArray boundary =
        "--" + headerParameter(message.headers.value("content-type"), "boundary");
    QList<MimePart> parts;
    // Splitting on LF works because parseMimePart has already turned CRLF into LF in the body.
    const QList<QByteArray> pieces = message.body.split('\n');
    QByteArray current;
    bool inPart = false;
    QByteArray before;
    for (const QByteArray &line : pieces) {
        if (line == boundary || line == boundary + "--") {
            if (inPart)
                parts.append(parseMimePart(current.chopped(current.endsWith('\n') ? 1 : 0)));
            current.clear();
            // Only an opening boundary starts a new part; after the closing one, the lines that
            // follow belong to no part.
            inPart = line == boundary;
            continue;
        }
        if (inPart)
            current += line + '\n';
        else if (parts.isEmpty())
            before += line + '\n';
    }
    if (preamble)
        *preamble = before.trimmed();
    return parts;
}

} // namespace vb::test
