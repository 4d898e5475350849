#pragma once

#include <QByteArray>
#include <QStringList>

namespace vb {

// File lists as X programs exchange them: text/uri-list (RFC 2483) and the
// x-special/gnome-copied-files target of file managers. Pure functions.
class UriList {
public:
    // The local paths of the file: URIs in a text/uri-list, in order. Lines
    // end in CR LF or LF; a NUL ends the list; '#' lines are comments. A URI
    // counts when it is file:///path, file://localhost/path or file:/path;
    // other schemes and other hosts are not local files and are skipped.
    // Percent escapes are decoded; the bytes are a file name in the local
    // encoding (UTF-8).
    static QStringList parseFiles(const QByteArray &bytes);

    // A text/uri-list of absolute paths: percent-encoded file:// URIs, each
    // line ended by CR LF. Relative paths are made absolute against the
    // current directory.
    static QByteArray build(const QStringList &paths);

    // The x-special/gnome-copied-files answer for copied (not cut) files:
    // "copy", then one URI per line, lines separated by LF.
    static QByteArray gnomeCopiedFiles(const QStringList &paths);
};

} // namespace vb
