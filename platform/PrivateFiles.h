#pragma once

#include <QFileDevice>
#include <QString>

namespace vb {

// What the program writes about the user (the database and its log,
// backups, scratch files, the settings key) is readable by the user alone,
// whatever file-creation mask the session hands down: every file the process
// creates is made without group or other rights, and the data directory is
// kept at owner-only rights. Files the user names for others to use (Save As,
// exports) get the rights the inherited mask would have given them.
class PrivateFiles {
public:
    // Narrows the process's file-creation mask to owner-only rights,
    // remembering the inherited one. Called once, before any file is made.
    static void restrictNewFiles();

    // The rights a new file of the user's own choosing gets: read and write
    // for whom the inherited mask allows (0666 less that mask).
    static QFileDevice::Permissions userFilePermissions();

    // Removes group and other rights from a directory (0700) or a file
    // (0600) that has any. True when rights were taken away; false when
    // there were none to take or the change failed (`error` then says why).
    static bool tightenDirectory(const QString &path, QString *error = nullptr);
    static bool tightenFile(const QString &path, QString *error = nullptr);
};

} // namespace vb
