/*
 * Wraps one sqlite3_stmt for preparing, binding, stepping and reading results, passing all text as
 * UTF-16 so QString data goes to SQLite without conversion. prepare and the move operations are
 * the only places a handle arrives, and finalize, run by the destructor and by reassignment, is
 * where it goes. Every accessor tests for a null statement before calling SQLite. An unprepared or
 * finalised statement therefore reads as zero columns, steps as SQLITE_MISUSE, and its getters
 * return empty or zero values.
 */
#include "store/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

namespace vb {

SqliteStatement::~SqliteStatement() {
    finalize();
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)) {}

// The self-check matters here: without it a self-move would finalise the handle and then take back
// the pointer it had just freed.
SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept {
    if (this != &other) {
        // The statement held until now is finalised before the other's is taken, so it is not
        // leaked.
        finalize();
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

// The length is given in bytes, two per UTF-16 unit. For a 10-unit sql prepared from offset 4 that
// is 12 bytes. SQLite sets rest to a pointer inside the buffer passed, just past the statement it
// compiled, so subtracting begin gives the units consumed.
int SqliteStatement::prepare(sqlite3 *db, const QString &sql, qsizetype from, qsizetype *tail) {
    // Finalising first lets one object prepare a series of statements from one text, each
    // replacing and releasing the last.
    finalize();
    const auto *begin = reinterpret_cast<const char16_t *>(sql.utf16()) + from;
    const auto bytes = static_cast<int>((sql.size() - from) * 2);
    const void *rest = nullptr;
    const int rc = sqlite3_prepare16_v2(db, begin, bytes, &m_stmt, &rest);
    // Worked example: with "SELECT 1; SELECT 2" and from 0, SQLite stops after the semicolon, so
    // *tail is 9 and the next prepare starts at the space. A null rest is read as the whole text
    // being consumed.
    if (tail) {
        *tail = rest ? from + (static_cast<const char16_t *>(rest) - begin) : sql.size();
    }
    return rc;
}

sqlite3 *SqliteStatement::database() const {
    return m_stmt ? sqlite3_db_handle(m_stmt) : nullptr;
}

int SqliteStatement::bind(int index, const SqlValue &value) {
    if (std::holds_alternative<std::nullptr_t>(value))
        return sqlite3_bind_null(m_stmt, index);
    if (const auto *number = std::get_if<qint64>(&value))
        return sqlite3_bind_int64(m_stmt, index, *number);
    if (const auto *text = std::get_if<QString>(&value)) {
        // utf16() of an empty QString is a valid "" so empty binds as empty
        // text, not NULL; the two differ in comparisons and in what is
        // stored.
        return sqlite3_bind_text16(m_stmt, index, text->utf16(), static_cast<int>(text->size() * 2),
                                   SQLITE_TRANSIENT);
    }
    const auto &blob = std::get<QByteArray>(value);
    // A zero-length zeroblob keeps an empty QByteArray a blob of length 0, kept apart from NULL
    // just as empty text is above.
    if (blob.isEmpty())
        return sqlite3_bind_zeroblob(m_stmt, index, 0);
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the QByteArray may change or be
    // destroyed once bind returns.
    return sqlite3_bind_blob64(m_stmt, index, blob.constData(),
                               static_cast<sqlite3_uint64>(blob.size()), SQLITE_TRANSIENT);
}

int SqliteStatement::bindAll(const SqlParams &params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, so params[0] binds ?1. The loop stops at the first
        // failure and leaves the later parameters unbound.
        const int rc = bind(static_cast<int>(i + 1), params[i]);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int SqliteStatement::bindZeroBlob(int index, qint64 length) {
    return sqlite3_bind_zeroblob64(m_stmt, index, static_cast<sqlite3_uint64>(length));
}

int SqliteStatement::step() {
    // With no statement it returns SQLITE_MISUSE rather than handing SQLite a null pointer.
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

int SqliteStatement::reset() {
    return m_stmt ? sqlite3_reset(m_stmt) : SQLITE_OK;
}

int SqliteStatement::finalize() {
    // std::exchange clears the member before finalising. The object is invalid afterwards even
    // when the code returned reports an error from the last step.
    return m_stmt ? sqlite3_finalize(std::exchange(m_stmt, nullptr)) : SQLITE_OK;
}

int SqliteStatement::columnCount() const {
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString SqliteStatement::columnName(int column) const {
    // Column indexes outside 0..columnCount()-1 give an empty result here and in every getter
    // below. No statement means a count of 0, so such calls never reach SQLite.
    if (column < 0 || column >= columnCount())
        return {};
    return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_name16(m_stmt, column)));
}

bool SqliteStatement::isNull(int column) const {
    if (column < 0 || column >= columnCount())
        return true;
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::columnInt64(int column) const {
    if (column < 0 || column >= columnCount())
        return 0;
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const {
    if (column < 0 || column >= columnCount())
        return {};
    const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(m_stmt, column));
    if (!text)
        return {};
    // The byte count is read after sqlite3_column_text16, so it measures the UTF-16 form just
    // produced. Halving it gives QChar units: 10 bytes make 5 characters.
    const int bytes = sqlite3_column_bytes16(m_stmt, column);
    return QString::fromUtf16(text, bytes / 2);
}

QStringView SqliteStatement::columnTextView(int column) const {
    if (column < 0 || column >= columnCount())
        return {};
    const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(m_stmt, column));
    if (!text)
        return {};
    // The view points into SQLite's own buffer, which is why the header limits its life to the
    // next step, reset or read of the column in another form.
    return QStringView(text, sqlite3_column_bytes16(m_stmt, column) / 2);
}

QByteArray SqliteStatement::columnBlob(int column) const {
    if (column < 0 || column >= columnCount())
        return {};
    const void *data = sqlite3_column_blob(m_stmt, column);
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    // A NULL column or a zero-length blob both come back as an empty QByteArray.
    if (!data || bytes <= 0)
        return {};
    return QByteArray(static_cast<const char *>(data), bytes);
}

} // namespace vb
