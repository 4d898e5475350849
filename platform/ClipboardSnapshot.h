#pragma once

#include "platform/ClipboardFormat.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace vb {

// What the clipboard held at one change, read once. `offered` lists every
// format the owner advertised; a format that is offered but whose value is
// empty here could not be read (refused, timed out, or not asked for).
struct ClipboardSnapshot {
    // The clipboard's sequence number when the snapshot was taken.
    quint32 sequence = 0;
    ClipboardFormats offered{};
    // False when the owner stopped answering before every wanted format was
    // read; whatever was read in time is kept.
    bool complete = true;
    // The owner marked the content as a secret (a password manager's copy).
    // Nothing else is read from such a clipboard.
    bool secret = false;

    std::optional<QString> text{};
    std::optional<QByteArray> richText{};
    // The HTML clipboard block: "Version:", "StartHTML:", "EndHTML:",
    // "StartFragment:", "EndFragment:" and "SourceURL:" header lines, then the
    // HTML, UTF-8, offsets in bytes.
    std::optional<QByteArray> html{};
    std::optional<QImage> bitmap{};
    // Enhanced metafile bytes as the owner gave them.
    std::optional<QByteArray> metafile{};
    // Absolute local paths, in the owner's order.
    std::optional<QStringList> files{};

    bool isOffered(ClipboardFormat format) const { return offered.contains(format); }
};

// What the program puts on the clipboard in one write; every filled field is
// offered at once.
struct ClipboardContent {
    std::optional<QString> text{};
    std::optional<QByteArray> richText{};
    std::optional<QImage> bitmap{};
    std::optional<QByteArray> metafile{};
    std::optional<QStringList> files{};

    bool isEmpty() const { return !text && !richText && !bitmap && !metafile && !files; }
};

} // namespace vb
