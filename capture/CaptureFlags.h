#pragma once

#include "platform/PlatformTypes.h"

#include <QString>

namespace vb {

// The process-wide flags shared by capture and delivery. The application
// core owns the one instance and hands it by reference to every object that
// reads or writes it; none of it is persisted.
struct CaptureFlags {
    // The next clipboard change is the program's own write. Raised by
    // delivery just before it writes the clipboard; lowered when the capture
    // takes the next notified change (whether the gate passes it or not),
    // and by the monitor when a notification repeats an unchanged sequence
    // number.
    bool skipNextCapture = false;
    // Capture the next change even though it is the program's own copy
    // (screen capture raises it). Lowered with skipNextCapture.
    bool allowOwnCapture = false;
    // Plain text of the last text-like copy examined (set at the duplicate
    // check, before thresholds and rules), or of the clip delivery restored.
    // Deleting clips empties it.
    QString lastClipText;
    // The last page address obtained from a browser; replaced, never cleared.
    QString browserUrl;
    // The last foreground window of another program while RelayPaste is on;
    // 0 until one was seen.
    WindowHandle relayPasteTarget = 0;
};

} // namespace vb
