/*
 * Fetches the newest clip headings from the store and turns each into its id and its display name
 * cut to CaptionLength characters, in the store's order.
 */
#include "delivery/RecentClips.h"

#include "store/ClipNaming.h"
#include "store/ClipStore.h"

namespace vb {

QList<RecentClips::Entry> RecentClips::newest(ClipStore &store, int count) {
    QList<Entry> entries;
    if (count < 1)
        return entries;
    const QList<ClipStore::ClipHeading> clips = store.newestClipNames(count);
    for (const ClipStore::ClipHeading &clip : clips)
        entries.append({clip.id, ClipNaming::displayName(clip.name).left(CaptionLength)});
    return entries;
}

} // namespace vb
