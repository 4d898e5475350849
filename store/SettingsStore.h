#pragma once

#include <QString>

namespace vb {

class ClipStore;

// NAME/VALUE settings in the SETTINGS table of the clip database. Keys
// compare case-sensitively; a missing key and an empty value read alike as
// the empty text. At most one row per key is kept.
class SettingsStore {
public:
    explicit SettingsStore(ClipStore &store);

    // The value of key, or the empty text when it is not set (or cannot be
    // looked up).
    QString get(const QString &key);
    // Updates the key's row, or inserts one when there is none. Does nothing
    // when the lookup cannot be prepared; a failing write throws StoreError.
    void set(const QString &key, const QString &value);

    // A stored number: decimal text, else StoreError with the conversion
    // message "'<text>' is not a valid integer value" (the empty text
    // included).
    static int toInteger(const QString &text);

private:
    ClipStore &m_store;
};

} // namespace vb
