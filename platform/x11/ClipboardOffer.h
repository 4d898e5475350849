#pragma once

#include "platform/ClipboardSnapshot.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QList>

#include <optional>
#include <utility>

namespace vb {

// What the program offers while it owns the clipboard: either the content of
// one write, or the answers it took over from a program that exited (as the
// clipboard manager). Pictures of a write are encoded on the first request
// for them and kept, so repeated pastes cost one encoding.
class ClipboardOffer {
public:
    struct Answer {
        QByteArray type; // the reply's type atom name
        QByteArray data;
        int format = 8; // bits per item: 8, 16 or 32
    };
    using SavedTarget = std::pair<QByteArray, Answer>;

    explicit ClipboardOffer(ClipboardContent content);
    // Answers taken over from another owner, in that owner's order.
    explicit ClipboardOffer(QList<SavedTarget> saved);

    // True for answers taken over from another owner; content() is empty then.
    bool isSaved() const { return m_saved; }
    const ClipboardContent &content() const { return m_content; }
    // The data targets, without TARGETS, TIMESTAMP and MULTIPLE.
    const QByteArrayList &targets() const { return m_targets; }
    // The answer for `target`; nullopt when it is not offered or its value
    // cannot be produced (a null picture).
    std::optional<Answer> answer(const QByteArray &target);

private:
    ClipboardContent m_content;
    QByteArrayList m_targets;
    QHash<QByteArray, QByteArray> m_encodedPictures;
    bool m_saved = false;
    QHash<QByteArray, Answer> m_savedAnswers;
};

} // namespace vb
