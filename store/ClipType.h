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
// Reading a stored Type text. A text that names none of the five types
// denotes no type (nothing): callers treat such a clip as "other". Letter
// case always counts. Two rules, because the places that decide by type
// compare differently and each keeps its own rule:
//
// The type the text names once blanks (white space) at either end are
// trimmed: " Bitmap " is a Bitmap.
std::optional<ClipType> clipTypeFromName(const QString &name);
// The type the text names exactly as it stands: " Bitmap " is no type.
std::optional<ClipType> clipTypeFromExactName(const QString &name);
// The decoder for a stored type text: "Bitmap" and "Metafile" (trimmed) are
// pictures, every other text is a rich-text document.
PayloadEncoding payloadEncodingFor(const QString &typeName);
// The capture kind rules match on: 4 text, 5 rich text, 6 picture, 7 files.
int captureKind(ClipType type);
// The clip list's icon index; a clip with a page address shows icon 10.
int listIconIndex(ClipType type, bool hasUrl);

} // namespace vb
