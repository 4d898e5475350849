#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace vb {

class ClipStore;

// The record columns of a new clip. BlobFile, Notes, HotkeyChars and
// HotkeyAction are left NULL by the insert.
struct NewClip {
    qint64 catId = 0;
    QString name;
    qint64 size = 0;
    // CLIPDATA.Date as ClipDate writes it; see ClipWriter::dateText.
    QString date;
    QString window;
    QString type;
    QString url;
};

// The insert path of clip storing: one CLIPDATA row and its BLOBS payload,
// written in one transaction. Either both rows exist afterwards or neither
// does: a failure part-way (a refused insert, a payload write that fails)
// rolls the record back and rethrows the StoreError.
class ClipWriter {
public:
    explicit ClipWriter(ClipStore &store);

    // Stores the clip and its payload; returns the new clip id.
    qint64 insert(const NewClip &clip, QByteArrayView payload);

    // A capture moment as CLIPDATA.Date holds it; the empty text when the
    // moment is invalid (the clip is then stored without a date).
    static QString dateText(const QDateTime &moment);

private:
    ClipStore &m_store;
};

} // namespace vb
