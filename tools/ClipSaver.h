#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

class QTextDocument;

namespace vb {

// A picture as the viewer shows it: the image, and for a "Metafile" clip the
// metafile's own bytes as well (empty for a "Bitmap" clip).
struct ShownPicture {
    QImage image;
    QByteArray metafile;

    bool isMetafile() const { return !metafile.isEmpty(); }
};

// Save As: writes what the viewer shows to a file the user named. The format
// follows the name's extension (any case), never the save dialog's filter:
//
// - a picture: ".png" PNG, ".jpg" or ".jpeg" JPEG (the codec's default
//   quality; transparency flattened onto white), ".bmp" a bitmap file; any
//   other name the picture in its own form (a bitmap file for a "Bitmap"
//   clip, the metafile's bytes for a "Metafile" clip). A metafile written as
//   PNG, JPEG or BMP is the drawing at its own pixel size.
// - text: ".rtf" an RTF document of the editor's content; anything else the
//   editor's plain text as a PlainTextFile (formatting is lost).
//
// Files are written whole or not at all (OutputFile).
class ClipSaver {
public:
    enum class PictureFormat { Bmp, Jpeg, Png, OwnForm };

    // The save dialog's filters (description, then the pattern in brackets;
    // the last lists all files).
    static QStringList pictureFilters();
    static QStringList textFilters();

    static PictureFormat pictureFormatFor(const QString &fileName);
    // The bytes of `picture` in `format`; empty when it cannot be encoded.
    static QByteArray encodePicture(const ShownPicture &picture, PictureFormat format);

    // Nothing on success; otherwise the message to show.
    static std::optional<QString> savePicture(const QString &fileName, const ShownPicture &picture);
    static std::optional<QString> saveText(const QString &fileName, const QTextDocument &document);

    // True when the name ends in ".rtf" (any case).
    static bool isRtfName(const QString &fileName);
};

} // namespace vb
