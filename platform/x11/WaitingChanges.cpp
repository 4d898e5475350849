#include "platform/x11/WaitingChanges.h"

namespace vb {

qsizetype WaitingChanges::bytesOf(const Taken &taken) {
    return taken.change && taken.change->snapshot ? taken.change->snapshot->approximateBytes() : 0;
}

int WaitingChanges::push(Taken taken) {
    m_bytes += bytesOf(taken);
    m_changes.push_back(std::move(taken));
    int dropped = 0;
    for (Taken &old : m_changes) {
        if (m_bytes <= m_limits.maxBytes)
            break;
        const qsizetype bytes = bytesOf(old);
        if (bytes == 0)
            continue;
        ClipboardChange emptied = *old.change;
        emptied.snapshot = ClipboardSnapshot{};
        emptied.snapshot->sequence = old.sequence;
        emptied.snapshot->complete = false;
        old.change = std::make_shared<const ClipboardChange>(std::move(emptied));
        m_bytes -= bytes;
        ++dropped;
    }
    while (size() > m_limits.maxChanges) {
        m_bytes -= bytesOf(m_changes.front());
        m_changes.pop_front();
        ++dropped;
    }
    return dropped;
}

std::optional<WaitingChanges::Taken> WaitingChanges::take() {
    if (m_changes.empty())
        return std::nullopt;
    Taken taken = std::move(m_changes.front());
    m_changes.pop_front();
    m_bytes -= bytesOf(taken);
    return taken;
}

} // namespace vb
