/*
 * Keeps the user's files private: restrictNewFiles() narrows the umask and records the inherited
 * one, from which userFilePermissions() derives rights for files the user names, and tighten()
 * strips group and other bits from one existing path.
 */
#include "platform/PrivateFiles.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vb {

namespace {

constexpr mode_t kOthersAndGroup = S_IRWXG | S_IRWXO;

// The mask the process started with; until restrictNewFiles() runs, the
// usual default.
mode_t g_inheritedMask = 022;

bool tighten(const QString &path, bool directory, QString *error) {
    const QByteArray native = QFile::encodeName(path);
    // lstat does not follow links, so a symbolic link fails the type check and is reported like a
    // missing path.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 ||
        (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno ? errno : ENOENT));
        return false;
    }
    // Nothing to take away: false, and `error` is left untouched.
    if ((info.st_mode & kOthersAndGroup) == 0)
        return false;
    // 07777 keeps the owner, setuid, setgid and sticky bits: 0755 becomes 0700, 0644 becomes 0600.
    if (::chmod(native.constData(), info.st_mode & 07777 & ~kOthersAndGroup) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

void PrivateFiles::restrictNewFiles() {
    // umask returns the old mask as it sets a new one; the second call then adds group and other
    // bits to it, so an inherited 002 becomes 077.
    g_inheritedMask = ::umask(S_IRWXG | S_IRWXO);
    ::umask(g_inheritedMask | kOthersAndGroup);
}

QFileDevice::Permissions PrivateFiles::userFilePermissions() {
    QFileDevice::Permissions permissions;
    // An inherited 022 gives 0644: owner read and write, group and other read only.
    const mode_t mode = 0666 & ~g_inheritedMask;
    if (mode & S_IRUSR)
        permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP)
        permissions |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        permissions |= QFileDevice::WriteGroup;
    if (mode & S_IROTH)
        permissions |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        permissions |= QFileDevice::WriteOther;
    return permissions;
}

bool PrivateFiles::tightenDirectory(const QString &path, QString *error) {
    return tighten(path, true, error);
}

bool PrivateFiles::tightenFile(const QString &path, QString *error) {
    return tighten(path, false, error);
}

} // namespace vb
