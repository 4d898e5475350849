#include "delivery/RecentClips.h"

#include "store/ClipNaming.h"
#include "store/ClipStore.h"

namespace vb {

QList<RecentClips::Entry> RecentClips::newest(ClipStore &store, int count) {
    QList<Entry> entries;
    if (count < 1)
        return entries;
    Cursor cursor = store.query(
        QStringLiteral("SELECT NAME,ROWID FROM CLIPDATA ORDER BY ROWID DESC LIMIT ?"), {count});
    while (cursor.step())
        entries.append(
            {cursor.int64(1), ClipNaming::displayName(cursor.text(0)).left(CaptionLength)});
    return entries;
}

} // namespace vb
