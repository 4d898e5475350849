#pragma once

#include "platform/ClipboardSnapshot.h"

#include <deque>
#include <memory>
#include <optional>

namespace vb {

// The clipboard changes a reading thread has taken and the UI thread has not
// yet handed on, oldest first, within bounds: past maxBytes of content, the
// oldest changes give up their content first (they keep their number and
// source, with an empty, incomplete snapshot); past maxChanges, the oldest
// changes go altogether. Not thread-safe: its owner guards it.
class WaitingChanges {
public:
    struct Limits {
        int maxChanges = 1000;
        qsizetype maxBytes = qsizetype(256) << 20;
    };
    struct Taken {
        quint32 sequence = 0;
        // Null when nothing was read of the change.
        std::shared_ptr<const ClipboardChange> change;
    };

    WaitingChanges() = default;
    explicit WaitingChanges(const Limits &limits)
        : m_limits(limits) {}

    // Adds the newest change; returns how many changes lost their content or
    // went to keep within the bounds.
    int push(Taken taken);
    // The oldest change; nothing when none waits.
    std::optional<Taken> take();
    bool isEmpty() const { return m_changes.empty(); }
    qsizetype size() const { return qsizetype(m_changes.size()); }
    // Memory the waiting snapshots take, as ClipboardSnapshot counts it.
    qsizetype bytes() const { return m_bytes; }

private:
    static qsizetype bytesOf(const Taken &taken);

    Limits m_limits;
    std::deque<Taken> m_changes;
    qsizetype m_bytes = 0;
};

} // namespace vb
