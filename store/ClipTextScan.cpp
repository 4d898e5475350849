/*
 * Runs the plain scan described in the header. Both texts are folded with upperAZ, which touches
 * only a-z, and then tested for substring containment.
 */
#include "store/ClipTextScan.h"

#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/EditCache.h"

namespace vb {

namespace {

QString upperAZ(QStringView text) {
    // The result has the same length as the input, and the loop fills every slot. 'a'–'z' drop by
    // 32 to 'A'–'Z'; every other character, 'é' included, is copied unchanged.
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (const QChar c : text)
        *out++ = (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
    return result;
}

} // namespace

bool ClipTextScan::textMatches(QStringView plainText, QStringView searchText) {
    if (searchText.isEmpty())
        return false;
    return upperAZ(plainText).contains(upperAZ(searchText));
}

QList<qint64> ClipTextScan::find(ClipStore &store, QStringView searchText) {
    QList<qint64> matches;
    if (searchText.isEmpty())
        return matches;
    const QString wanted = upperAZ(searchText);
    EditCache reader;
    Cursor cursor = store.query(QStringLiteral("SELECT ROWID, Type FROM CLIPDATA ORDER BY ROWID"));
    while (cursor.step()) {
        // Bitmap rows are skipped before their payload is read, so picture bytes are never loaded.
        if (clipTypeFromName(cursor.text(1)) == ClipType::Bitmap)
            continue;
        const qint64 clipId = cursor.int64(0);
        // One EditCache is reused for every clip; each loadPayload replaces the previous clip's
        // text.
        reader.loadPayload(store.readPayload(clipId));
        if (upperAZ(reader.plainText()).contains(wanted))
            matches.append(clipId);
    }
    return matches;
}

} // namespace vb
