/*
 * Maps each ClipType to the name stored in CLIPDATA's Type column and back. From a type or name it
 * also derives the payload encoding, a capture number and a list icon index.
 */
#include "store/ClipType.h"

namespace vb {

QString clipTypeName(ClipType type) {
    switch (type) {
    case ClipType::Text:
        return QStringLiteral("Text");
    case ClipType::Rtf:
        return QStringLiteral("RTF");
    case ClipType::DropFiles:
        return QStringLiteral("Drop Files");
    case ClipType::Bitmap:
        return QStringLiteral("Bitmap");
    case ClipType::Metafile:
        return QStringLiteral("Metafile");
    }
    return {};
}

// Surrounding spaces are trimmed, but case must match: " RTF " gives Rtf, while "rtf" gives
// nullopt.
std::optional<ClipType> clipTypeFromName(const QString &name) {
    return clipTypeFromExactName(name.trimmed());
}

std::optional<ClipType> clipTypeFromExactName(const QString &name) {
    for (ClipType type : {ClipType::Text, ClipType::Rtf, ClipType::DropFiles, ClipType::Bitmap,
                          ClipType::Metafile}) {
        if (name == clipTypeName(type))
            return type;
    }
    return std::nullopt;
}

// Text, Rtf, DropFiles and any unknown name all fall through to RichText.
PayloadEncoding payloadEncodingFor(const QString &typeName) {
    const auto type = clipTypeFromName(typeName);
    if (type == ClipType::Bitmap)
        return PayloadEncoding::BitmapFile;
    if (type == ClipType::Metafile)
        return PayloadEncoding::EnhancedMetafile;
    return PayloadEncoding::RichText;
}

// Bitmap and Metafile share 6, and the fallback of 4 is the same as Text's.
int captureKind(ClipType type) {
    switch (type) {
    case ClipType::Text:
        return 4;
    case ClipType::Rtf:
        return 5;
    case ClipType::DropFiles:
        return 7;
    case ClipType::Bitmap:
    case ClipType::Metafile:
        return 6;
    }
    return 4;
}

int listIconIndex(ClipType type, bool hasUrl) {
    // A URL decides the icon whatever the type. Text and Rtf share 8.
    if (hasUrl)
        return 10;
    switch (type) {
    case ClipType::Text:
    case ClipType::Rtf:
        return 8;
    case ClipType::DropFiles:
        return 16;
    case ClipType::Bitmap:
        return 9;
    case ClipType::Metafile:
        return 17;
    }
    return 8;
}

} // namespace vb
