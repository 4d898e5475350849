#pragma once

#include "platform/ClipboardSnapshot.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>

#include <optional>

namespace vb {

// What the program offers while it owns the clipboard: the content of one
// write and the answer for each of its targets. Pictures are encoded on the
// first request for them and kept, so repeated pastes cost one encoding.
class ClipboardOffer {
public:
    struct Answer {
        QByteArray type; // the reply's type atom name
        QByteArray data; // 8-bit data
    };

    explicit ClipboardOffer(ClipboardContent content);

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
};

} // namespace vb
