#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vb {

// Writes the files the user names (Save As, Merge to file, the list exports)
// whole or not at all: the bytes go to a temporary file beside the target,
// which replaces the target only once everything is written and flushed. A
// failure at any point (no such folder, no permission, a full disk) leaves
// whatever was there before untouched and removes the temporary file.
class OutputFile {
public:
    // Writes `bytes` to `path`. Nothing on success; otherwise the message to
    // show, naming the file and the reason.
    static std::optional<QString> write(const QString &path, QByteArrayView bytes);

    // The message for a file that cannot be created at all.
    static QString cannotCreateText(const QString &path, const QString &reason);
};

} // namespace vb
