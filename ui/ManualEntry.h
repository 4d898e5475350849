#pragma once

#include <QString>

namespace vb {

class Core;

// "&New (Manual Entry)": a new, empty Text clip the user then types into.
// It is stored as the capture stores clips (record, payload, the list's
// new top row), always as a clip of its own (append mode does not apply),
// with the program's window as its source.
class ManualEntry {
public:
    static const QString Name;

    // Stores the new clip in `categoryId`; returns its id. Throws StoreError.
    static qint64 create(Core &core, qint64 categoryId, const QString &windowTitle);
};

} // namespace vb
