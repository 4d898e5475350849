#pragma once

#include "platform/PlatformTypes.h"

#include <QString>

namespace vb {

// What copy-back asks of the main window. Every call is made on the UI
// thread, from inside CopyBack::copyClipToClipboard.
class CopyBackHost {
public:
    CopyBackHost() = default;
    virtual ~CopyBackHost() = default;
    CopyBackHost(const CopyBackHost &) = delete;
    CopyBackHost &operator=(const CopyBackHost &) = delete;

    // The RelayPaste check mark (not the setting: a clip hotkey clears the
    // mark for the length of its own copy-back).
    virtual bool isRelayPasteChecked() const = 0;
    // The main window; RelayPaste never pastes into it.
    virtual WindowHandle mainWindow() const = 0;
    // The clip editor and the comments box become read-only (true) while
    // keystrokes are sent, so a key that strays into them changes nothing;
    // false makes them writable again.
    virtual void setEditorsReadOnly(bool readOnly) = 0;
    // The paste-picker hotkey is released around the program's own Ctrl+V,
    // which it would otherwise catch, and registered again afterwards.
    virtual void unregisterPickerHotkey() = 0;
    virtual void registerPickerHotkey() = 0;
    // The standard error box.
    virtual void showError(const QString &text) = 0;
};

} // namespace vb
