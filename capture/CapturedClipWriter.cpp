/*
 * Stores a captured clip either as a new record with its payload or by appending its plain text to
 * the category's newest text or RTF clip, then runs the comments prompt and the host's list step.
 * write() picks the path through appendTarget(): a zero id means insert, built by prepareInsert()
 * from the scratch holders and written by writeInsert(), otherwise writeAppend(). An insert is
 * kept so that Batch can write it again alone. Batch opens one outer transaction at its first
 * write, and when its commit fails it drops that transaction and retries each kept insert, while
 * appends take the commit's error.
 */
#include "capture/CapturedClipWriter.h"

#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/StoreError.h"

namespace vb {

CapturedClipWriter::CapturedClipWriter(ClipStore &store, EditCache &editCache,
                                       ImageCache &imageCache, CaptureHost &host)
    : m_store(store)
    , m_editCache(editCache)
    , m_imageCache(imageCache)
    , m_host(host) {}

qint64 CapturedClipWriter::store(const ClipToStore &clip) {
    // store() has no commit of its own to retry, so the kept insert is only needed as write()'s
    // out parameter and is dropped.
    std::optional<Insert> insert;
    const StoredClip stored = write(clip, insert);
    // Runs after write() has committed, so the comments dialog never waits inside an open
    // transaction.
    complete(clip, stored);
    return stored.clipId;
}

void CapturedClipWriter::complete(const ClipToStore &clip, const StoredClip &stored) {
    // An empty optional from askForComments() leaves the Notes as they are.
    if (clip.prompt) {
        if (const std::optional<QString> comments = m_host.askForComments())
            m_store.setNotes(stored.clipId, *comments);
    }
    m_host.clipStored(stored);
}

qint64 CapturedClipWriter::appendTarget(const ClipToStore &clip) const {
    // An RTF, picture or file-list copy always gets a clip of its own, even in append mode.
    if (!m_host.isAppendMode() || clip.type != ClipType::Text)
        return 0;
    const std::optional<ClipStore::ClipRef> newest = m_store.newestClipOfCategory(clip.catId);
    // Only a text clip takes the text: a picture's or a file list's payload
    // would be read as text and rewritten under its old type, and be lost.
    // Otherwise the copy becomes a clip of its own, as in an empty category.
    if (!newest || (newest->type != ClipType::Text && newest->type != ClipType::Rtf))
        return 0;
    return newest->id;
}

CapturedClipWriter::Insert CapturedClipWriter::prepareInsert(const ClipToStore &clip,
                                                             const QDateTime &now) const {
    Insert insert;
    // Pictures serialise from the ImageCache; any other type, such as text, RTF and file lists,
    // from the EditCache.
    switch (clip.type) {
    case ClipType::Metafile:
        insert.payload = m_imageCache.metafilePayload();
        break;
    case ClipType::Bitmap:
        insert.payload = m_imageCache.bitmapPayload();
        break;
    default:
        insert.payload = m_editCache.payload();
        break;
    }
    // The size text is parsed back to a number: "1234" gives 1234, and text that is not a number
    // gives 0.
    insert.record = NewClip{clip.catId,
                            clip.name,
                            clip.sizeText.toLongLong(),
                            ClipWriter::dateText(now),
                            clip.window,
                            clipTypeName(clip.type),
                            clip.url};
    // With a prompt pending, Notes come only from complete(), so the copy's own notes are not
    // written.
    if (!clip.prompt)
        insert.notes = clip.notes;
    return insert;
}

qint64 CapturedClipWriter::writeInsert(const Insert &insert) {
    // Record, payload and Notes commit together; an exception before commit() leaves the
    // transaction uncommitted.
    StoreTransaction transaction(m_store);
    const qint64 clipId = ClipWriter(m_store).insert(insert.record, insert.payload);
    if (!insert.notes.isEmpty())
        m_store.setNotes(clipId, insert.notes);
    transaction.commit();
    return clipId;
}

void CapturedClipWriter::writeAppend(const ClipToStore &clip, qint64 clipId) {
    // The text joins the category's newest clip, as plain text.
    const QString newText = m_editCache.plainText();
    m_editCache.loadPayload(m_store.readPayload(clipId));
    // A target holding "a" and a copy "b" become "a\nb"; payload() then serialises the joined
    // plain text.
    m_editCache.setPlainText(m_editCache.plainText() + QLatin1Char('\n') + newText);
    StoreTransaction transaction(m_store);
    m_store.replacePayload(clipId, m_editCache.payload());
    if (!clip.prompt && !clip.notes.isEmpty())
        m_store.setNotes(clipId, clip.notes);
    transaction.commit();
}

StoredClip CapturedClipWriter::write(const ClipToStore &clip, std::optional<Insert> &insert) {
    const QDateTime now = QDateTime::currentDateTime();
    qint64 clipId = appendTarget(clip);
    // appendTarget() returns 0 when there is no clip to append to.
    const bool inserted = clipId == 0;
    if (inserted) {
        insert = prepareInsert(clip, now);
        clipId = writeInsert(*insert);
    } else {
        writeAppend(clip, clipId);
    }
    // `inserted` records whether a new clip was made or an existing one was extended.
    return StoredClip{
        clipId,      clip.catId, inserted, clip.name, clip.sizeText, now, ClipWriter::dateText(now),
        clip.window, clip.type,  clip.url};
}

CapturedClipWriter::Batch::Batch(CapturedClipWriter &writer)
    : m_writer(writer) {}

std::size_t CapturedClipWriter::Batch::write(const ClipToStore &clip) {
    // Opened lazily, so a batch with no writes has nothing to commit and commit() returns at once.
    if (!m_transaction)
        m_transaction.emplace(m_writer.m_store);
    Entry entry;
    // write() fills entry.insert only for an insert; an append leaves it empty.
    entry.result.stored = m_writer.write(clip, entry.insert);
    m_entries.push_back(std::move(entry));
    // The index is the entry's position, which result() looks up.
    return m_entries.size() - 1;
}

void CapturedClipWriter::Batch::commit() {
    if (!m_transaction)
        return;
    std::optional<QString> commitError;
    try {
        m_transaction->commit();
    } catch (const StoreError &error) {
        commitError = error.message();
    } catch (const std::exception &error) {
        commitError = QString::fromLocal8Bit(error.what());
    }
    // The outer transaction is dropped whether or not its commit succeeded.
    m_transaction.reset();
    if (!commitError)
        return;
    // The batch is rolled back; each insert is tried again on its own, so
    // that one clip the database refuses costs only itself.
    for (Entry &entry : m_entries) {
        Result &result = entry.result;
        // An append kept no insert to retry, so it takes the commit's error.
        if (!entry.insert) {
            result.stored.reset();
            result.error = *commitError;
            continue;
        }
        try {
            // The retry gets a fresh id, replacing the one lost with the batch. With entries A and
            // B, A may be stored again while B fails with its own message.
            result.stored->clipId = m_writer.writeInsert(*entry.insert);
        } catch (const StoreError &again) {
            result.stored.reset();
            result.error = again.message();
        } catch (const std::exception &again) {
            result.stored.reset();
            result.error = QString::fromLocal8Bit(again.what());
        }
    }
}

} // namespace vb
