#pragma once

#include <QList>

namespace vb {

// The clipboard formats the program reads and writes, named as the capture
// knows them. A backend maps each to its own targets (on X11: MIME types).
enum class ClipboardFormat {
    UnicodeText, // plain text
    RichText,    // "Rich Text Format": RTF bytes
    Html,        // "HTML Format": the HTML clipboard block with its header lines
    Bitmap,      // a picture
    Metafile,    // an enhanced metafile
    FileList,    // a list of files (dropped or copied)
};

using ClipboardFormats = QList<ClipboardFormat>;

} // namespace vb
