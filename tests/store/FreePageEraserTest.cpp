/*
 * Tests that FreePageEraser overwrites the pages a purge freed when deferErasure is called before
 * that purge, even while the program's own connection frees further pages during the fill. The
 * order is deferErasure, deleteClips, then fillSome until it returns false, then releaseSome until
 * it returns false. Afterwards nothing is owed, the file no longer contains the purged text, and
 * SQLite's integrity check passes.
 */
#include "store/FreePageEraser.h"

#include "store/ClipWriter.h"
#include "store/StoreTransaction.h"
#include "tests/store/StoreTestUtil.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::TempStore;

namespace {

// Inserts a text clip in category 1 and returns the id ClipWriter::insert gives it.
qint64 textClip(ClipStore &store, const QString &text) {
    NewClip clip;
    clip.catId = 1;
    clip.date = u"12/15/2026 10:00:00"_s;
    clip.type = u"Text"_s;
    return ClipWriter(store).insert(clip, text.toUtf8());
}

} // namespace

// Pages the program's connection frees while the fill runs (zeroed by its
// own secure_delete) must not end the fill before the purge's pages are
// overwritten.
TEST(FreePageEraser, OverwritesEveryDeferredPageWhileOthersAreFreedMeanwhile) {
    TempStore temp;
    QList<qint64> secret;
    QList<qint64> other;
    {
        StoreTransaction batch(temp.store);
        // More freed pages than a first step takes.
        for (int i = 0; i < 300; ++i)
            secret << textClip(temp.store, u"eraser-secret "_s.repeated(300));
        for (int i = 0; i < 40; ++i)
            other << textClip(temp.store, u"freed meanwhile "_s.repeated(300));
        batch.commit();
    }
    FreePageEraser eraser(temp.store);
    eraser.deferErasure();
    temp.store.deleteClips(secret);
    ASSERT_TRUE(eraser.isOwed());

    int steps = 0;
    while (eraser.fillSome()) {
        if (++steps <= other.size()) {
            temp.store.execute(u"PRAGMA secure_delete=1"_s);
            temp.store.deleteClips({other.at(steps - 1)});
            temp.store.execute(u"PRAGMA secure_delete=FAST"_s);
        }
    }
    while (eraser.releaseSome()) {
    }

    EXPECT_FALSE(eraser.isOwed());
    EXPECT_GT(eraser.freePages(), 0);
    QFile file(temp.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("eraser-secret"));
    Cursor check = temp.store.query(u"PRAGMA integrity_check"_s);
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), u"ok"_s);
}
