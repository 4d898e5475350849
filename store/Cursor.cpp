/*
 * Steps a prepared statement, turning SQLite's row and done codes into true and false and any
 * other code into a StoreError, and finds columns by name.
 */
#include "store/Cursor.h"

#include "store/SqliteDatabase.h"
#include "store/StoreError.h"

#include <sqlite3.h>

namespace vb {

Cursor::Cursor(SqliteStatement statement)
    : m_statement(std::move(statement)) {}

bool Cursor::step() {
    if (!m_statement.isValid())
        return false;
    const int rc = m_statement.step();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is read while the statement still exists, before it is finalised.
    const QString message =
        QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(m_statement.database())));
    m_statement.finalize();
    throw StoreError(message);
}

int Cursor::columnIndex(const QString &name) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        // A linear scan: when two columns share a name, the first wins.
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace vb
