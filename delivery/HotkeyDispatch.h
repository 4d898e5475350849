#pragma once

#include "platform/PlatformTypes.h"

#include <chrono>
#include <functional>

namespace vb {

class AtomTable;
class Clipboard;
class CopyBack;
class DeliveryHost;
class HotKeyTable;
class HotkeyService;
class Keyboard;
class PasteKeys;
class PickerHotkey;
class WindowSystem;
struct CaptureFlags;
struct HotkeyEntry;

// What the dispatch works with; everything must outlive it.
struct HotkeyDispatchServices {
    HotkeyService &hotkeys;
    AtomTable &atoms;
    Keyboard &keyboard;
    WindowSystem &windows;
    Clipboard &clipboard;
    CaptureFlags &flags;
    CopyBack &copyBack;
    HotKeyTable &table;
    PickerHotkey &picker;
    PasteKeys &paste;
    DeliveryHost &host;
};

// The hotkey branch of the program's message filter. A press is handled in
// this order: the previous-clip hotkey (Alt+Up), the next-clip hotkey
// (Alt+Down), the paste-picker hotkey, then the clip hotkeys of the table.
//
// Previous clip: with a row selected, copy its clip back, then move the
// selection one row up unless it is on the first row. Next clip: with a row
// selected that is not the last, copy its clip back and move the selection
// one row down (on the last row nothing happens at all).
//
// A clip hotkey copies its clip back with the RelayPaste mark cleared for
// that copy (the hotkey pastes by its own action, so the clip is pasted
// once), then, for the paste action, releases Alt, Ctrl and Shift, brings the
// target forward and pastes (PasteKeys, with the picker hotkey released
// around it); for the send-keys action it releases the modifiers, brings the
// target forward and types the clipboard's plain text with
// KeystrokeSender::typeText, every character as itself. The target is the
// RelayPaste target while RelayPaste is on, else the window that was in
// front when the hotkey was pressed. A copy-back failure ends the press.
//
// Before anything is sent, the hotkey's own key is released. On X11 the
// press of a grabbed key hands the whole keyboard to the program until that
// key goes up, and keys sent meanwhile would reach the program instead of
// the target; the release also keeps the key from combining with what
// follows, like the modifier releases.
//
// Presses that arrive while a press is being handled (delivery lets pending
// messages run, and a held key repeats) are dropped.
class HotkeyDispatch {
public:
    static constexpr unsigned PreviousKey = vk::Up;
    static constexpr unsigned NextKey = vk::Down;
    // Longest a paste or send-keys hotkey waits for the user to let go of
    // its modifiers before typing.
    static constexpr std::chrono::milliseconds kModifierReleaseWait{1000};

    explicit HotkeyDispatch(HotkeyDispatchServices services);

    // Runs when the picker hotkey is pressed; nothing happens while empty.
    void setPastePicker(std::function<void()> pastePicker) {
        m_pastePicker = std::move(pastePicker);
    }

    // Installs the dispatch as the hotkey handler: from now on presses are
    // handled. remove() drops them again.
    void install();
    void remove();

    // Adds the atoms "VBPrevClip" and "VBNextClip" (once) and registers them
    // as Alt+Up and Alt+Down. Failures are not reported.
    void registerClipCycling();
    void unregisterClipCycling();
    // Deletes the two atoms (when the program closes).
    void deleteClipCyclingAtoms();
    int previousId() const { return m_previousId; }
    int nextId() const { return m_nextId; }

    // One hotkey press.
    void dispatch(int hotkeyId);

    void previousClip();
    void nextClip();

private:
    void deliverClip(const HotkeyEntry &entry);
    void releaseModifiers();
    void releaseKey(unsigned virtualKey);
    void bringForward(WindowHandle target);

    HotkeyDispatchServices m_services;
    std::function<void()> m_pastePicker;
    int m_previousId = 0;
    int m_nextId = 0;
    bool m_cyclingRegistered = false;
    bool m_busy = false;
};

} // namespace vb
