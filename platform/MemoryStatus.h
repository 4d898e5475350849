#pragma once

#include <QByteArray>

#include <optional>

namespace vb {

// The machine's memory, in bytes, as the About box reports it: physical
// memory, and the page file (swap space) as "virtual" memory.
struct MemoryStatus {
    qint64 physicalTotal = 0;
    qint64 physicalAvailable = 0;
    qint64 pageFileTotal = 0;
    qint64 pageFileAvailable = 0;

    // Read from the running system; nothing when it cannot be told.
    static std::optional<MemoryStatus> current();
    // From the text of /proc/meminfo ("MemTotal:  16318412 kB" lines);
    // nothing unless MemTotal is present. Missing swap lines count as 0.
    static std::optional<MemoryStatus> fromMeminfo(const QByteArray &text);
};

} // namespace vb
