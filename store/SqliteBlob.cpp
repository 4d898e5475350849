/*
 * Wraps one sqlite3_blob handle. openForWrite closes any handle held and opens a new one, write
 * passes the bytes through, and close() or destruction releases it. A move hands the handle over
 * and leaves the source empty.
 */
#include "store/SqliteBlob.h"

#include <sqlite3.h>

#include <utility>

namespace vb {

SqliteBlob::~SqliteBlob() {
    close();
}

SqliteBlob::SqliteBlob(SqliteBlob &&other) noexcept
    : m_blob(std::exchange(other.m_blob, nullptr)) {}

SqliteBlob &SqliteBlob::operator=(SqliteBlob &&other) noexcept {
    if (this != &other) {
        close();
        m_blob = std::exchange(other.m_blob, nullptr);
    }
    return *this;
}

int SqliteBlob::openForWrite(sqlite3 *db, const char *table, const char *column, qint64 rowid) {
    close();
    // The flag 1 opens the blob read-write.
    return sqlite3_blob_open(db, "main", table, column, rowid, 1, &m_blob);
}

int SqliteBlob::write(QByteArrayView bytes, int offset) {
    // Writing with no open handle returns SQLITE_MISUSE.
    if (!m_blob)
        return SQLITE_MISUSE;
    return sqlite3_blob_write(m_blob, bytes.data(), static_cast<int>(bytes.size()), offset);
}

int SqliteBlob::close() {
    // m_blob is cleared before the close call, so a second close() returns SQLITE_OK.
    return m_blob ? sqlite3_blob_close(std::exchange(m_blob, nullptr)) : SQLITE_OK;
}

} // namespace vb
