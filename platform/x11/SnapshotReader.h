#pragma once

#include "platform/ClipboardSnapshot.h"

#include <QByteArray>
#include <QByteArrayList>

#include <functional>

namespace vb {

// Decides which targets of a selection a snapshot reads, in which order, and
// decodes what comes back. The transport is a callback, so the same rules
// serve the X11 backend and the tests (which replay recorded copies).
class SnapshotReader {
public:
    enum class Status {
        Ok,       // the owner answered
        Refused,  // the owner refused the conversion (or the answer was too large)
        TimedOut, // the owner did not answer in time; nothing more is asked
    };
    struct Reply {
        Status status = Status::Refused;
        QByteArray type; // the reply's type atom name
        QByteArray data;
    };
    // Converts the selection to one target.
    using Fetch = std::function<Reply(const QByteArray &target)>;

    // Fills `snapshot` (offered, secret, complete and the values) from a
    // selection that advertises `targets`:
    // - a password hint is read first; when it says "secret", nothing else
    //   is read and `secret` is set;
    // - for each wanted format that is offered, its candidate targets are
    //   read best first until one decodes; a refused or undecodable target
    //   falls through to the next candidate;
    // - Html reads text/html and then the page address target, and becomes
    //   the HTML clipboard block;
    // - a time-out stops the reading and clears `complete`; what was read
    //   before is kept.
    // Targets that are not needed are never asked for.
    static void read(const QByteArrayList &targets, const ClipboardFormats &wanted,
                     const Fetch &fetch, ClipboardSnapshot &snapshot);

    // The snapshot of the program's own content, for the wanted formats.
    static void readOwn(const ClipboardContent &content, const ClipboardFormats &wanted,
                        ClipboardSnapshot &snapshot);

    // Decoders of single answers, exposed for the tests.
    static std::optional<QByteArray> decodeRichText(const QByteArray &data);
    static std::optional<QImage> decodePicture(const QByteArray &data);
};

} // namespace vb
