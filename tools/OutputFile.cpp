/*
 * Turns a write request into either nothing or a message for the user: the target's folder and
 * kind are checked first, then the bytes go through a QSaveFile that replaces the target only when
 * it commits.
 */
#include "tools/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vb {

QString OutputFile::cannotCreateText(const QString &path, const QString &reason) {
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

std::optional<QString> OutputFile::write(const QString &path, QByteArrayView bytes) {
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    // Checked up front so the message can name the missing folder itself.
    if (!folder.exists())
        return cannotCreateText(path, QStringLiteral("The folder \"%1\" does not exist.")
                                          .arg(QDir::toNativeSeparators(folder.path())));
    if (target.isDir())
        return cannotCreateText(path, QStringLiteral("A folder of that name exists."));
    QSaveFile file(path);
    // Never write in place: a failure must not leave a cut-off file where
    // the user's old one was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return cannotCreateText(path, file.errorString());
    // A short write and a failed commit both end here; the uncommitted QSaveFile is then discarded
    // without touching the target.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit())
        return QStringLiteral("Cannot write file \"%1\". %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    return std::nullopt;
}

} // namespace vb
