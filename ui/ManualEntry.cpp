/*
 * Stores a new, empty Text clip named Name in a category through the capture engine, and returns
 * the new clip's id.
 */
#include "ui/ManualEntry.h"

#include "capture/CaptureEngine.h"
#include "capture/ClipToStore.h"
#include "core/Core.h"

namespace vb {

const QString ManualEntry::Name = QStringLiteral("New Entry");

qint64 ManualEntry::create(Core &core, qint64 categoryId, const QString &windowTitle) {
    EditCache &cache = core.editCache();
    // Cleared first, so the size recorded is that of the empty payload.
    cache.setPlainText(QString());
    ClipToStore clip;
    clip.name = Name;
    clip.sizeText = QString::number(cache.payload().size());
    clip.window = windowTitle;
    clip.type = ClipType::Text;
    clip.catId = categoryId;
    return core.capture().storeClip(clip);
}

} // namespace vb
