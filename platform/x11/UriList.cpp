#include "platform/x11/UriList.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace vb {

namespace {

// The path of a local file: URI, still percent-encoded; empty when the URI is
// not one.
QByteArray localPathOf(const QByteArray &uri) {
    if (uri.size() < 5 || qstrnicmp(uri.constData(), "file:", 5) != 0)
        return {};
    QByteArray rest = uri.mid(5);
    if (rest.startsWith("//")) {
        rest.remove(0, 2);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0)
            return {};
        const QByteArray host = rest.left(slash);
        if (!host.isEmpty() && host.toLower() != "localhost")
            return {};
        rest.remove(0, slash);
    }
    if (!rest.startsWith('/'))
        return {};
    // A fragment or query is no part of a file name.
    const qsizetype end = rest.indexOf('#');
    return end < 0 ? rest : rest.left(end);
}

QByteArray fileUri(const QString &path) {
    // Repeated slashes name the same file on this system, but a path that
    // starts with two would be written as file://host/..., which no reader
    // takes for a local file: they are made one.
    QString absolute = QFileInfo(path).absoluteFilePath();
    static const QRegularExpression repeated(QStringLiteral("/{2,}"));
    absolute.replace(repeated, QStringLiteral("/"));
    return QUrl::fromLocalFile(absolute).toEncoded();
}

} // namespace

QStringList UriList::parseFiles(const QByteArray &bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    QStringList paths;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray encoded = localPathOf(line);
        if (encoded.isEmpty())
            continue;
        const QByteArray decoded = QByteArray::fromPercentEncoding(encoded);
        if (decoded.contains('\0'))
            continue;
        paths.append(QFile::decodeName(decoded));
    }
    return paths;
}

QByteArray UriList::build(const QStringList &paths) {
    QByteArray list;
    for (const QString &path : paths) {
        if (!path.isEmpty())
            list += fileUri(path) + "\r\n";
    }
    return list;
}

QByteArray UriList::gnomeCopiedFiles(const QStringList &paths) {
    QByteArray answer = "copy";
    for (const QString &path : paths) {
        if (!path.isEmpty())
            answer += '\n' + fileUri(path);
    }
    return answer;
}

} // namespace vb
