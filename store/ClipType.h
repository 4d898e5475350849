#pragma once

#include <QString>

#include <optional>

namespace vb {

// The five kinds of clip. Stored in CLIPDATA.Type as exactly the names
// below; no other type string is ever written.
enum class ClipType { Text, Rtf, DropFiles, Bitmap, Metafile };

// How a payload's bytes are to be decoded.
enum class PayloadEncoding { RichText, BitmapFile, EnhancedMetafile };

// "Text", "RTF", "Drop Files", "Bitmap", "Metafile".
QString clipTypeName(ClipType type);
// The type a stored name denotes, after trimming blanks; nothing for any
// other text (exact, case-sensitive comparison).
std::optional<ClipType> clipTypeFromName(const QString &name);
// The decoder for a stored type text: "Bitmap" and "Metafile" (trimmed) are
// pictures, every other text is a rich-text document.
PayloadEncoding payloadEncodingFor(const QString &typeName);
// The capture kind rules match on: 4 text, 5 rich text, 6 picture, 7 files.
int captureKind(ClipType type);
// The clip list's icon index; a clip with a page address shows icon 10.
int listIconIndex(ClipType type, bool hasUrl);

} // namespace vb
