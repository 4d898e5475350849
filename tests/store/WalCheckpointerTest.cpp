#include "store/WalCheckpointer.h"
#include "store/SqliteDatabase.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace vb;

// A connection's commits past the threshold are checkpointed by the
// process's checkpointer, on its own connection, and the log then restarts
// from its start instead of growing with every commit (as it would if no
// checkpoint ran at all, the connection's automatic one being taken over).
TEST(WalCheckpointer, CheckpointsForTheCommittingConnectionAndKeepsTheLogShort) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vellumbox.db3"));
    SqliteDatabase db;
    ASSERT_EQ(db.openUtf16(path), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db.handle(), "CREATE TABLE BLOBS (ClipID INT64, ITEM BLOB)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db.handle(), "PRAGMA page_size", -1, &statement, nullptr);
    sqlite3_step(statement);
    const qint64 pageSize = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);

    const int before = WalCheckpointer::instance().checkpoints();
    for (int i = 0; i < 60; ++i) {
        // About 50 pages a commit, 3,000 in all.
        ASSERT_EQ(sqlite3_exec(db.handle(), "INSERT INTO BLOBS VALUES (1, zeroblob(200000))",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Give the checkpoint a moment now and then, as the pauses between
        // copies do (commits made while it runs just keep appending).
        if (i % 10 == 9)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (int wait = 0; wait < 500 && WalCheckpointer::instance().checkpoints() == before; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(WalCheckpointer::instance().checkpoints(), before);
    EXPECT_LT(QFileInfo(path + QStringLiteral("-wal")).size(),
              2 * WalCheckpointer::kPages * pageSize);
}
