#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace vb {

// How a captured clip is named and how its text is cut, as the capture
// builds it.
class ClipNaming {
public:
    static constexpr qsizetype MaxNameLength = 200;

    // Text as the clipboard gave it, up to (not including) its first NUL.
    static QString textUpToNul(const QString &text);
    // "Text" and "RTF": the first 200 characters, line breaks included. A
    // cut never splits a surrogate pair.
    static QString textName(const QString &text);
    // "Bitmap" and "Metafile": "Image <width> x <height>".
    static QString imageName(QSize pixels);
    // "Drop Files": every path followed by CR LF, in the clipboard's order.
    static QString fileListText(const QStringList &paths);
    // The name of a file list: the first 200 characters of fileListText with
    // every character outside U+0020..U+007E made a blank.
    static QString fileListName(const QStringList &paths);
    // A name as one line for the clip list, the picker and the tray menu:
    // each line break (CR LF counts as one) and tab becomes a blank, and
    // leading blanks go. The stored name is not changed.
    static QString displayName(const QString &name);
};

} // namespace vb
