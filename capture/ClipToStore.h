#pragma once

#include "store/ClipType.h"

#include <QString>

namespace vb {

// The clip storing is given: built by a capture, or by another command that
// filled the scratch holders (the welcome clip, merge to clip). The payload
// is not part of it: storing serialises it from the holders.
struct ClipToStore {
    QString name;
    // Payload size in bytes, decimal.
    QString sizeText;
    QString window;
    ClipType type = ClipType::Text;
    QString url;
    qint64 catId = 0;
    // The HTML part of the copy; becomes the clip's Notes.
    QString notes;
    // A rule asks for comments (then `notes` is not used).
    bool prompt = false;
};

} // namespace vb
