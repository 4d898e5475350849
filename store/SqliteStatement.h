#pragma once

#include "store/SqlValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace vb {

// Owns one prepared statement; finalises it on destruction. Move-only.
// Parameter and column indexes: parameters count from 1, columns from 0,
// as in SQLite.
class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Prepares the first statement of sql starting at UTF-16 offset `from`.
    // Returns the SQLite result code. On success *tail (if given) receives
    // the offset just past that statement. An empty or comment-only text
    // prepares successfully with no statement (isValid() false).
    int prepare(sqlite3 *db, const QString &sql, qsizetype from = 0, qsizetype *tail = nullptr);

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *handle() const { return m_stmt; }
    sqlite3 *database() const;

    int bind(int index, const SqlValue &value);
    // Binds params to parameters 1..n; returns the first failing code.
    int bindAll(const SqlParams &params);
    int bindZeroBlob(int index, qint64 length);

    int step();
    int reset();
    // Finalises now and returns the result of the last evaluation, as
    // sqlite3_finalize does. The statement is invalid afterwards.
    int finalize();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    qint64 columnInt64(int column) const;
    QString columnText(int column) const;
    // The text in UTF-16 with no copy (and no conversion in a UTF-16
    // database); valid until the next step, reset or read of the same
    // column in another form.
    QStringView columnTextView(int column) const;
    QByteArray columnBlob(int column) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace vb
