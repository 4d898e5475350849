#pragma once

#include <QByteArrayView>

struct sqlite3;
struct sqlite3_blob;

namespace vb {

// Owns one incremental blob handle; closes it on destruction. Move-only.
class SqliteBlob {
public:
    SqliteBlob() = default;
    ~SqliteBlob();
    SqliteBlob(SqliteBlob &&other) noexcept;
    SqliteBlob &operator=(SqliteBlob &&other) noexcept;
    SqliteBlob(const SqliteBlob &) = delete;
    SqliteBlob &operator=(const SqliteBlob &) = delete;

    // Opens table.column of the row `rowid` in database "main" for writing.
    int openForWrite(sqlite3 *db, const char *table, const char *column, qint64 rowid);
    // Writes bytes at offset; the blob's size is fixed when it is opened.
    int write(QByteArrayView bytes, int offset);
    // Closes now and returns the result code (a write may only fail here).
    int close();

private:
    sqlite3_blob *m_blob = nullptr;
};

} // namespace vb
