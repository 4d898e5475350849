#pragma once

#include "platform/ClipboardFormat.h"
#include "platform/PlatformTypes.h"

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

    // Roughly the memory the values hold, for budgets of waiting snapshots.
    qsizetype approximateBytes() const {
        qsizetype bytes = 0;
        if (text)
            bytes += text->size() * qsizetype(sizeof(QChar));
        if (richText)
            bytes += richText->size();
        if (html)
            bytes += html->size();
        if (bitmap)
            bytes += bitmap->sizeInBytes();
        if (metafile)
            bytes += metafile->size();
        if (files) {
            for (const QString &file : *files)
                bytes += file.size() * qsizetype(sizeof(QChar));
        }
        return bytes;
    }
};

// One change of the clipboard as a backend took it at the moment the change
// was notified, before the program did anything slow: the content, and the
// window the user was working in then.
struct ClipboardChange {
    // The content; nothing when the change was deliberately not read then
    // (the program may read the clipboard itself when it handles the
    // change). A snapshot emptied because too many changes were waiting is
    // present, empty and incomplete.
    std::optional<ClipboardSnapshot> snapshot{};
    // The foreground window at the change (0: none) and its whole title.
    WindowHandle foreground = 0;
    QString foregroundTitle{};
    // The window that took the clipboard (0: none, or not known) and
    // whether it is one of the program's own: a copy the program made.
    WindowHandle owner = 0;
    bool ownerIsOwnWindow = false;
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
