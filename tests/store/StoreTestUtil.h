#pragma once

#include "store/ClipStore.h"

#include <QTemporaryDir>

namespace vb::test {

// A ClipStore over a fresh file in its own temporary directory, with the
// six tables created.
class TempStore {
public:
    TempStore() {
        store.open(path());
        store.createTables();
    }
    QString path() const { return dir.filePath(QStringLiteral("vellumbox.db3")); }

    QTemporaryDir dir;
    ClipStore store;
};

// Inserts a bare CLIPDATA row and returns its id.
inline qint64 insertClip(ClipStore &store, qint64 catId, const QString &name) {
    store.execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Type) VALUES (?, ?, ?)"),
                  {catId, name, QStringLiteral("Text")});
    return store.lastInsertId();
}

} // namespace vb::test
