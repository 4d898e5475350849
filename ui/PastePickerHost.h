#pragma once

#include "platform/PlatformTypes.h"

#include <optional>

namespace vb {

// What the paste picker asks of the main window's side (DeliveryController
// implements it). All calls come on the UI thread while PastePicker::run()
// is on the stack.
class PastePickerHost {
public:
    PastePickerHost() = default;
    virtual ~PastePickerHost() = default;
    PastePickerHost(const PastePickerHost &) = delete;
    PastePickerHost &operator=(const PastePickerHost &) = delete;

    // Whether the main window is the foreground window: the picker hotkey
    // then acts as an ordinary paste into it.
    virtual bool isMainWindowForeground() const = 0;
    // Hides the main window to the tray and raises its hidden flag, as
    // "Hide Vellumbox" does.
    virtual void hideMainWindow() = 0;

    // Releases the picker hotkey, so that a synthetic Ctrl+V cannot trigger
    // it. Harmless when it is not registered.
    virtual void unregisterPickerHotkey() = 0;
    // Registers the picker hotkey again from the settings (nothing when the
    // picker is switched off). Must not throw: it also runs on the way out
    // of a failing statement.
    virtual void registerPickerHotkey() = 0;

    // copyClipToClipboard: puts the clip on the clipboard, raising the
    // capture's skip flag itself; with RelayPaste on it also pastes into the
    // RelayPaste target. A clip that no longer exists leaves the clipboard
    // as it was.
    virtual void copyClipToClipboard(qint64 clipId) = 0;
    // The RelayPaste check mark (not the setting).
    virtual bool isRelayPasteChecked() const = 0;
    // Sends the paste keystroke that suits `target` (already in front) to
    // the focused window: Ctrl+V, or what a terminal takes instead. Returns
    // once the keys are sent.
    virtual void sendPaste(WindowHandle target) = 0;

    // The Trash category's id; nothing when there is no Trash.
    virtual std::optional<qint64> trashCategoryId() const = 0;
};

} // namespace vb
