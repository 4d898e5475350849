/*
 * Reads the machine's memory figures from /proc/meminfo: current() opens the file and hands its
 * text to fromMeminfo(), which parses it line by line into a MemoryStatus in bytes.
 */
#include "platform/MemoryStatus.h"

#include <QFile>
#include <QList>

namespace vb {

std::optional<MemoryStatus> MemoryStatus::current() {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report a size of 0: read until the end, bounded.
    return fromMeminfo(file.read(64 * 1024));
}

std::optional<MemoryStatus> MemoryStatus::fromMeminfo(const QByteArray &text) {
    MemoryStatus status;
    bool haveTotal = false;
    bool haveAvailable = false;
    qint64 freeMemory = 0;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one that starts with it, has no key and is skipped.
        if (colon <= 0)
            continue;
        const QByteArray key = line.left(colon);
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        qint64 value = fields.value(0).toLongLong(&ok);
        if (!ok || value < 0)
            continue;
        // "MemTotal: 16318412 kB" gives 16710053888 bytes; a value with any other unit is kept as
        // written.
        if (fields.value(1) == "kB")
            value *= 1024;
        if (key == "MemTotal") {
            status.physicalTotal = value;
            haveTotal = true;
        } else if (key == "MemAvailable") {
            status.physicalAvailable = value;
            haveAvailable = true;
        } else if (key == "MemFree") {
            freeMemory = value;
        } else if (key == "SwapTotal") {
            status.pageFileTotal = value;
        } else if (key == "SwapFree") {
            status.pageFileAvailable = value;
        }
    }
    // Without MemTotal there is no result; with neither MemAvailable nor MemFree, available memory
    // stays 0.
    if (!haveTotal)
        return std::nullopt;
    // Kernels before 3.14 have no MemAvailable.
    if (!haveAvailable)
        status.physicalAvailable = freeMemory;
    return status;
}

} // namespace vb
