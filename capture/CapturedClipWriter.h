#pragma once

#include "capture/CaptureHost.h"
#include "capture/ClipToStore.h"
#include "store/ClipWriter.h"
#include "store/StoreTransaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace vb {

class ClipStore;
class EditCache;
class ImageCache;

// Stores a ClipToStore whose content waits in the scratch holders: a new
// record with its payload (and Notes) in one transaction, or, with append
// mode on and a "Text" clip, the text appended to the newest clip of the
// category when that is a "Text" or "RTF" clip (otherwise, and in a category
// without clips, the copy becomes a clip of its own). Then the comments
// prompt a rule may ask for, and the host's list step. A failure leaves the
// database as it was for the step that failed: never a record without its
// payload.
//
// The capture writes the clips of consecutive changes through a Batch, one
// transaction for them all; the other commands store one clip with store().
// Everything must outlive the writer.
class CapturedClipWriter {
public:
    CapturedClipWriter(ClipStore &store, EditCache &editCache, ImageCache &imageCache,
                       CaptureHost &host);

    // Writes the clip, then runs complete(). Returns the id of the clip
    // written to. Throws StoreError.
    qint64 store(const ClipToStore &clip);

    // The steps after `clip` has been committed as `stored`: the comments
    // prompt when a rule asks for it (stored as the clip's Notes; no
    // transaction is open while the dialog is), then the host's list step.
    // Throws StoreError.
    void complete(const ClipToStore &clip, const StoredClip &stored);

    class Batch;

private:
    // The record and payload of a new clip, kept so that it can be written
    // again on its own when the transaction it was written in fails to
    // commit.
    struct Insert {
        NewClip record;
        QByteArray payload;
        // Notes written with the record (empty: none).
        QString notes;
    };

    // The text clip a capture appends to; 0 when a new clip is inserted.
    qint64 appendTarget(const ClipToStore &clip) const;
    // The insert's record and payload, taken from the scratch holders.
    Insert prepareInsert(const ClipToStore &clip, const QDateTime &now) const;
    // Each in a transaction of its own (a savepoint inside a batch's).
    qint64 writeInsert(const Insert &insert);
    void writeAppend(const ClipToStore &clip, qint64 clipId);
    // Writes `clip` either way; an insert is kept in `insert`.
    StoredClip write(const ClipToStore &clip, std::optional<Insert> &insert);

    ClipStore &m_store;
    EditCache &m_editCache;
    ImageCache &m_imageCache;
    CaptureHost &m_host;
};

// Clips written in one transaction, opened by the first of them. Each clip
// is written all-or-nothing on its own (a savepoint), so one that fails
// costs only itself; one that the commit refuses is found by writing the
// inserts again one by one. Leaving the scope without commit() rolls back
// whatever was written.
class CapturedClipWriter::Batch {
public:
    // What became of a clip of the batch, once it is committed.
    struct Result {
        // The clip as stored; nothing when it is not, and `error` says why.
        std::optional<StoredClip> stored;
        QString error;
    };

    explicit Batch(CapturedClipWriter &writer);
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    // Writes `clip` from the scratch holders; its index for result(). Throws
    // StoreError, having written nothing of the clip; the database may have
    // rolled the whole transaction back on its own then (a full disk, an
    // I/O error), so nothing more should be written before commit().
    std::size_t write(const ClipToStore &clip);
    // Commits what was written. When the commit fails, all of it is rolled
    // back and each insert is written again in a transaction of its own; an
    // append (written alone: a batch in append mode holds one clip) fails
    // with the commit. Never throws.
    void commit();
    // After commit(): what became of the clip written as `index`.
    const Result &result(std::size_t index) const { return m_entries.at(index).result; }

private:
    struct Entry {
        Result result;
        std::optional<Insert> insert;
    };

    CapturedClipWriter &m_writer;
    std::optional<StoreTransaction> m_transaction;
    std::vector<Entry> m_entries;
};

} // namespace vb
