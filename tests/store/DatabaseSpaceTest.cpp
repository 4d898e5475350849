#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/DatabaseCompactor.h"
#include "store/StoreTransaction.h"
#include "tests/store/StoreTestUtil.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

using namespace vb;
using vb::test::TempStore;

namespace {

// A payload that does not compress into a few pages and tells clips apart.
QByteArray payloadFor(int n, int size) {
    QByteArray bytes;
    bytes.reserve(size);
    quint32 state = 2166136261u ^ quint32(n);
    while (bytes.size() < size) {
        state = state * 16777619u + 12345u;
        // Words of two to nine letters, as text is.
        bytes.append((state >> 8) % 6 == 0 ? ' ' : char('a' + (state >> 24) % 26));
    }
    return bytes;
}

// `count` clips of `size` bytes each, each committed on its own as capture
// commits them (or all in one transaction); returns their ids.
QList<qint64> storeClips(ClipStore &store, int count, int size, int first = 0,
                         bool oneTransaction = true) {
    ClipWriter writer(store);
    std::optional<StoreTransaction> transaction;
    if (oneTransaction)
        transaction.emplace(store);
    QList<qint64> ids;
    for (int n = first; n < first + count; ++n)
        ids.append(writer.insert(NewClip{.catId = 1,
                                         .name = QStringLiteral("clip %1").arg(n),
                                         .size = size,
                                         .date = QStringLiteral("12/14/2026 14:05:09"),
                                         .window = QStringLiteral("Editor"),
                                         .type = QStringLiteral("Text"),
                                         .url = QString()},
                                 payloadFor(n, size)));
    if (transaction)
        transaction->commit();
    return ids;
}

// Every clip's payload by id.
std::map<qint64, QByteArray> payloads(ClipStore &store) {
    std::map<qint64, QByteArray> result;
    store.forEachClipNewestFirst([&](qint64 id, qint64) { result[id] = store.readPayload(id); });
    return result;
}

// What the file's pages in use take.
qint64 usedBytes(ClipStore &store) {
    Cursor pages = store.query(QStringLiteral(
        "SELECT (SELECT page_count FROM pragma_page_count) - (SELECT freelist_count FROM "
        "pragma_freelist_count)"));
    Cursor size = store.query(QStringLiteral("PRAGMA page_size"));
    return pages.step() && size.step() ? pages.int64(0) * size.int64(0) : -1;
}

bool isIntact(ClipStore &store) {
    Cursor check = store.query(QStringLiteral("PRAGMA integrity_check"));
    return check.step() && check.text(0) == u"ok";
}

// A store whose file holds 120 clips of 8 KB, two thirds of them deleted.
struct HollowStore {
    HollowStore() {
        const QList<qint64> ids = storeClips(temp.store, 120, 8192);
        QList<qint64> gone;
        for (int i = 0; i < ids.size(); ++i)
            if (i % 3 != 0)
                gone.append(ids[i]);
        temp.store.deleteClips(gone);
        kept = payloads(temp.store);
    }
    qint64 fileSize() const { return QFileInfo(temp.path()).size(); }

    TempStore temp;
    std::map<qint64, QByteArray> kept;
};

qint64 plenty(const QString &) {
    return qint64(1) << 40;
}

} // namespace

// The program's own connections stay open throughout, as they do when the
// user compacts from the window.
TEST(DatabaseCompactor, ShrinksTheFileAndKeepsEveryClip) {
    HollowStore hollow;
    ASSERT_EQ(hollow.kept.size(), 40u);
    const qint64 before = hollow.fileSize();

    DatabaseCompactor compactor(hollow.temp.path(), hollow.temp.dir.path(), plenty);
    const DatabaseCompactor::Outcome outcome = compactor.run();

    ASSERT_EQ(outcome.result, DatabaseCompactor::Outcome::Result::Compacted)
        << qPrintable(outcome.message);
    EXPECT_EQ(outcome.sizeBefore, before);
    EXPECT_EQ(outcome.sizeAfter, hollow.fileSize());
    EXPECT_LT(outcome.sizeAfter, before / 2);
    EXPECT_EQ(compactor.progressPermille(), 1000);
    EXPECT_TRUE(isIntact(hollow.temp.store));
    EXPECT_EQ(payloads(hollow.temp.store), hollow.kept);
    // The store writes on as before.
    storeClips(hollow.temp.store, 1, 100, 1000);
    EXPECT_EQ(hollow.temp.store.clipCount(), 41);
}

// Too little space is refused before anything is written, and the message
// says how much is needed and how much is free; a probe that cannot tell
// lets the work go ahead.
TEST(DatabaseCompactor, ChecksFreeSpaceFirst) {
    HollowStore hollow;
    const qint64 used = usedBytes(hollow.temp.store);
    const qint64 before = hollow.fileSize();
    const struct {
        qint64 free;
        DatabaseCompactor::Outcome::Result result;
    } cases[] = {
        {2 * used - 1, DatabaseCompactor::Outcome::Result::Refused},
        {0, DatabaseCompactor::Outcome::Result::Refused},
        {-1, DatabaseCompactor::Outcome::Result::Compacted},
        {2 * used, DatabaseCompactor::Outcome::Result::Compacted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.free);
        QStringList probed;
        // Temporary files go to the database's own folder here, so one file
        // system holds both copies.
        DatabaseCompactor compactor(hollow.temp.path(), hollow.temp.dir.path(),
                                    [&](const QString &folder) {
                                        probed.append(folder);
                                        return c.free;
                                    });
        const DatabaseCompactor::Outcome outcome = compactor.run();
        EXPECT_EQ(outcome.result, c.result) << qPrintable(outcome.message);
        EXPECT_EQ(probed, QStringList{QFileInfo(hollow.temp.path()).absolutePath()});
        if (c.result == DatabaseCompactor::Outcome::Result::Refused) {
            EXPECT_TRUE(outcome.message.contains(DatabaseCompactor::sizeText(2 * used)))
                << qPrintable(outcome.message);
            EXPECT_TRUE(outcome.message.contains(DatabaseCompactor::sizeText(c.free)))
                << qPrintable(outcome.message);
            EXPECT_EQ(hollow.fileSize(), before);
        }
    }
    EXPECT_EQ(payloads(hollow.temp.store), hollow.kept);
}

// A disk that fills while the new copy is written: the work fails with
// SQLite's reason and the database is as it was, and stays writable.
TEST(DatabaseCompactor, DiskFullPartWayLeavesTheDatabaseAsItWas) {
    HollowStore hollow;
    const qint64 before = hollow.fileSize();
    const qint64 used = usedBytes(hollow.temp.store);
    // From nothing may grow, through the index merged first, to part of the
    // new copy written.
    bool copyBegun = false;
    for (const qint64 limit : {qint64(0), used / 8, used / 4}) {
        SCOPED_TRACE(limit);
        DatabaseCompactor compactor(hollow.temp.path(), hollow.temp.dir.path(), plenty);
        compactor.setGrowthLimit(limit);
        const DatabaseCompactor::Outcome outcome = compactor.run();
        EXPECT_EQ(outcome.result, DatabaseCompactor::Outcome::Result::Failed);
        copyBegun = copyBegun || compactor.progressPermille() > 0;
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("full")))
            << qPrintable(outcome.message);
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("left as it was")));
        EXPECT_EQ(hollow.fileSize(), before);
        EXPECT_FALSE(QFileInfo::exists(hollow.temp.path() + QStringLiteral("-journal")));
        EXPECT_TRUE(isIntact(hollow.temp.store));
        EXPECT_EQ(payloads(hollow.temp.store), hollow.kept);
    }
    EXPECT_TRUE(copyBegun) << "no case failed part-way through the copy";
    storeClips(hollow.temp.store, 1, 100, 1000);
    EXPECT_EQ(hollow.temp.store.clipCount(), 41);
}

// Another connection in the middle of a write transaction keeps the file
// past the wait: the work fails as locked and changes nothing.
TEST(DatabaseCompactor, FileHeldByAWriterFailsAsLocked) {
    HollowStore hollow;
    ClipStore other;
    other.open(hollow.temp.path());
    other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    DatabaseCompactor compactor(hollow.temp.path(), hollow.temp.dir.path(), plenty);
    // Not the ten seconds of the program: the lock is never let go here.
    compactor.setBusyTimeout(200);
    const DatabaseCompactor::Outcome outcome = compactor.run();
    EXPECT_EQ(outcome.result, DatabaseCompactor::Outcome::Result::Failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("locked"))) << qPrintable(outcome.message);
    other.execute(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(payloads(hollow.temp.store), hollow.kept);
}

// The space deleted clips leave is taken by the clips stored after them.
// The search index keeps a deleted clip's entries until it merges its
// segments, so while clips come and go the file grows to a few times what
// its clips need and then stays there; compacting gives that back.
TEST(DatabaseSpace, DeletedClipsSpaceIsReusedAndTheFileSettles) {
    TempStore temp;
    // Durability is not what is measured here.
    temp.store.execute(QStringLiteral("PRAGMA synchronous=OFF"));
    constexpr int kClips = 80;
    QList<qint64> ids = storeClips(temp.store, kClips, 8192, 0, false);
    const qint64 full = QFileInfo(temp.path()).size();
    QList<qint64> sizes;
    for (int round = 1; round <= 8; ++round) {
        temp.store.deleteClips(ids);
        ids = storeClips(temp.store, kClips, 8192, 1000 * round, false);
        sizes.append(QFileInfo(temp.path()).size());
    }
    ASSERT_EQ(temp.store.clipCount(), kClips);
    const QString figures = QStringLiteral("full %1, rounds %2").arg(full).arg([&] {
        QStringList list;
        for (qint64 size : sizes)
            list.append(QString::number(size));
        return list.join(u' ');
    }());
    for (qint64 size : std::as_const(sizes))
        EXPECT_LE(size, 4 * full) << qPrintable(figures);

    const std::map<qint64, QByteArray> kept = payloads(temp.store);
    DatabaseCompactor compactor(temp.path(), temp.dir.path(), plenty);
    ASSERT_EQ(compactor.run().result, DatabaseCompactor::Outcome::Result::Compacted);
    EXPECT_LE(QFileInfo(temp.path()).size(), full + full / 10) << qPrintable(figures);
    EXPECT_EQ(payloads(temp.store), kept);
}
