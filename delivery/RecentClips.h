#pragma once

#include <QList>
#include <QString>

namespace vb {

class ClipStore;

// The newest clips, as the tray's "Copy Clip ..." menu lists them.
class RecentClips {
public:
    // Captions are cut to this many characters.
    static constexpr int CaptionLength = 70;

    struct Entry {
        qint64 clipId = 0;
        QString caption;
        bool operator==(const Entry &) const = default;
    };

    // The `count` newest clips, newest first (by ROWID), Trash included;
    // nothing for a count below 1. A failing query step throws StoreError.
    static QList<Entry> newest(ClipStore &store, int count);
};

} // namespace vb
