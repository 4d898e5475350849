#include "store/ClipWriter.h"

#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/StoreTransaction.h"

namespace vb {

ClipWriter::ClipWriter(ClipStore &store)
    : m_store(store) {}

qint64 ClipWriter::insert(const NewClip &clip, QByteArrayView payload) {
    StoreTransaction transaction(m_store);
    m_store.execute(
        QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, "
                       "URL) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {clip.catId, clip.name, clip.size, clip.date, clip.window, clip.type, clip.url});
    const qint64 clipId = m_store.lastInsertId();
    // Ids are reused once the newest clip is deleted: a payload row an
    // older version left behind for this id must not be read as this clip's.
    m_store.execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID=?"), {clipId});
    m_store.writePayload(clipId, payload);
    m_store.indexClip(clipId, clip.type, payload);
    m_store.recordClipDay(clipId, clip.date);
    transaction.commit();
    return clipId;
}

QString ClipWriter::dateText(const QDateTime &moment) {
    return moment.isValid() ? ClipDate::format(moment) : QString();
}

} // namespace vb
