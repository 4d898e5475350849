#pragma once

#include "store/SqliteStatement.h"

#include <QByteArray>
#include <QString>

namespace vb {

// A query's rows, read one at a time. A cursor whose statement could not be
// prepared is invalid and yields no rows: callers write their loop once and
// a query that cannot run simply lists nothing. The statement is finalised
// when the cursor is destroyed.
class Cursor {
public:
    Cursor() = default;
    explicit Cursor(SqliteStatement statement);

    bool isValid() const { return m_statement.isValid(); }

    // Advances to the next row: true when a row is available, false when the
    // rows are done (or the cursor is invalid). A failing step throws
    // StoreError with SQLite's message.
    bool step();

    int columnCount() const { return m_statement.columnCount(); }
    QString columnName(int column) const { return m_statement.columnName(column); }
    // The first column whose name equals `name` ignoring letter case, or -1.
    int columnIndex(const QString &name) const;

    // Column readers. Column -1 (a name that was not found) and NULL read as
    // 0, empty text and empty bytes.
    bool isNull(int column) const { return m_statement.isNull(column); }
    qint64 int64(int column) const { return m_statement.columnInt64(column); }
    QString text(int column) const { return m_statement.columnText(column); }
    // The text with no copy, valid until the next step().
    QStringView textView(int column) const { return m_statement.columnTextView(column); }
    QByteArray blob(int column) const { return m_statement.columnBlob(column); }

    QString text(const QString &columnName) const { return text(columnIndex(columnName)); }
    qint64 int64(const QString &columnName) const { return int64(columnIndex(columnName)); }

private:
    SqliteStatement m_statement;
};

} // namespace vb
