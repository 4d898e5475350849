/*
 * Reads and writes single NAME/VALUE rows of SETTINGS through ClipStore's query and execute. set()
 * looks the key up before choosing between update and insert, and toInteger parses stored numbers.
 */
#include "store/SettingsStore.h"

#include "store/ClipStore.h"
#include "store/StoreError.h"

namespace vb {

SettingsStore::SettingsStore(ClipStore &store)
    : m_store(store) {}

QString SettingsStore::get(const QString &key) {
    Cursor cursor = m_store.query(QStringLiteral("SELECT VALUE FROM SETTINGS WHERE NAME=?"), {key});
    if (cursor.step())
        return cursor.text(0);
    return {};
}

void SettingsStore::set(const QString &key, const QString &value) {
    Cursor lookup = m_store.query(QStringLiteral("SELECT ROWID FROM SETTINGS WHERE NAME=?"), {key});
    // A lookup that could not be prepared leaves the row untouched, with no error.
    if (!lookup.isValid())
        return;
    const bool exists = lookup.step();
    lookup = Cursor(); // finish reading before writing the same table
    if (exists)
        m_store.execute(QStringLiteral("UPDATE SETTINGS SET VALUE=? WHERE NAME=?"), {value, key});
    else
        m_store.execute(QStringLiteral("INSERT INTO SETTINGS (NAME, VALUE) VALUES (?, ?)"),
                        {key, value});
}

int SettingsStore::toInteger(const QString &text) {
    bool ok = false;
    // Base 10 only: text such as "12a", the empty text, or a number outside the int range sets ok
    // to false.
    const int number = text.toInt(&ok, 10);
    if (!ok)
        throw StoreError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return number;
}

} // namespace vb
