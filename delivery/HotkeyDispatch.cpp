/*
 * Routes hotkey presses from the HotkeyService: the Alt cycling keys, the paste-picker hotkey and
 * the clip hotkeys of the HotKeyTable. Cycling copies the selected clip back and moves the
 * selection one row; a clip hotkey copies its clip back through CopyBack and then, by its action,
 * pastes or types it into the window it was pressed in or the RelayPaste target. Copy-back and key
 * sending let messages run, so m_busy, held by a BusyScope for each press, drops presses that
 * arrive meanwhile.
 */
#include "delivery/HotkeyDispatch.h"

#include "capture/CaptureFlags.h"
#include "delivery/CopyBack.h"
#include "delivery/DeliveryHost.h"
#include "delivery/HotKeyTable.h"
#include "delivery/KeystrokeSender.h"
#include "delivery/PasteKeys.h"
#include "delivery/PickerHotkey.h"
#include "delivery/TargetWindow.h"
#include "platform/AtomTable.h"
#include "platform/Clipboard.h"
#include "platform/HotkeyService.h"
#include "platform/Keyboard.h"
#include "platform/WindowSystem.h"

namespace vb {

namespace {

using namespace Qt::StringLiterals;

// HotkeyAction values.
constexpr qint32 kPasteAction = 1;
constexpr qint32 kSendKeysAction = 2;

// Ends the busy state however the press ends.
class BusyScope {
public:
    // Sets the flag on construction and clears it in the destructor, also when the press ends by
    // an exception.
    explicit BusyScope(bool &busy)
        : m_busy(busy) {
        m_busy = true;
    }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &m_busy;
};

} // namespace

HotkeyDispatch::HotkeyDispatch(HotkeyDispatchServices services)
    : m_services(services) {}

void HotkeyDispatch::install() {
    m_services.hotkeys.setHotkeyHandler([this](int id) { dispatch(id); });
}

void HotkeyDispatch::remove() {
    m_services.hotkeys.setHotkeyHandler({});
}

void HotkeyDispatch::registerClipCycling() {
    AtomTable &atoms = m_services.atoms;
    // The atoms are made once and kept across unregister and register; only deleteClipCyclingAtoms
    // frees them and resets the ids to 0.
    if (m_previousId == 0)
        m_previousId = atoms.addAtom(u"VBPrevClip"_s);
    if (m_nextId == 0)
        m_nextId = atoms.addAtom(u"VBNextClip"_s);
    // Unregistering first keeps a repeated call from registering twice; registration results are
    // not checked, so the flag is set either way.
    unregisterClipCycling();
    m_services.hotkeys.registerHotKey(m_previousId, ModAlt, PreviousKey);
    m_services.hotkeys.registerHotKey(m_nextId, ModAlt, NextKey);
    m_cyclingRegistered = true;
}

void HotkeyDispatch::unregisterClipCycling() {
    if (!m_cyclingRegistered)
        return;
    m_services.hotkeys.unregisterHotKey(m_previousId);
    m_services.hotkeys.unregisterHotKey(m_nextId);
    m_cyclingRegistered = false;
}

void HotkeyDispatch::deleteClipCyclingAtoms() {
    for (int *id : {&m_previousId, &m_nextId}) {
        if (*id != 0)
            m_services.atoms.deleteAtom(quint16(*id));
        *id = 0;
    }
}

void HotkeyDispatch::dispatch(int hotkeyId) {
    // A press while another is handled is dropped, not queued; id 0 never matches anything.
    if (m_busy || hotkeyId == 0)
        return;
    BusyScope busy(m_busy);
    if (hotkeyId == m_previousId) {
        releaseKey(PreviousKey);
        previousClip();
    } else if (hotkeyId == m_nextId) {
        releaseKey(NextKey);
        nextClip();
    } else if (hotkeyId == m_services.picker.hotkeyId()) {
        if (m_pastePicker)
            m_pastePicker();
    } else if (const HotkeyEntry *entry = m_services.table.find(hotkeyId)) {
        // A copy: the table may be rebuilt while delivery lets messages run.
        const HotkeyEntry clip = *entry;
        // Zero for an entry whose registration failed, which releaseKey skips.
        releaseKey(m_services.table.virtualKeyOf(hotkeyId));
        deliverClip(clip);
    }
}

void HotkeyDispatch::previousClip() {
    DeliveryHost &host = m_services.host;
    const std::optional<int> row = host.selectedRow();
    if (!row)
        return;
    // The selected row is copied before the selection moves, so the first press delivers the
    // current selection; at row 0 it is copied and the selection stays.
    m_services.flags.skipNextCapture = true;
    m_services.copyBack.copyClipToClipboard(host.clipIdAt(*row));
    if (*row > 0)
        host.moveSelection(*row, *row - 1);
}

void HotkeyDispatch::nextClip() {
    DeliveryHost &host = m_services.host;
    const std::optional<int> row = host.selectedRow();
    // With 5 rows and row 4 selected nothing is copied, unlike previousClip at row 0.
    if (!row || *row >= host.rowCount() - 1)
        return;
    m_services.flags.skipNextCapture = true;
    m_services.copyBack.copyClipToClipboard(host.clipIdAt(*row));
    host.moveSelection(*row, *row + 1);
}

void HotkeyDispatch::deliverClip(const HotkeyEntry &entry) {
    DeliveryHost &host = m_services.host;
    WindowSystem &windows = m_services.windows;
    // Where the user pressed the hotkey: the target while RelayPaste is off.
    const WindowHandle pressedIn = windows.foregroundWindow();

    m_services.flags.skipNextCapture = true;
    const bool relayPaste = host.isRelayPasteChecked();
    // Cleared so CopyBack's own relay paste stays off while this method does the pasting; the mark
    // is restored whatever the outcome.
    host.setRelayPasteChecked(false);
    const CopyBack::Outcome outcome = m_services.copyBack.copyClipToClipboard(entry.ClipId);
    host.setRelayPasteChecked(relayPaste);
    m_services.keyboard.flush();
    // Only Failed stops here: NothingWritten still goes on to the action with the clipboard as it
    // is.
    if (outcome == CopyBack::Outcome::Failed)
        return;

    const WindowHandle target = relayPaste ? m_services.flags.relayPasteTarget : pressedIn;
    if (entry.Action == kSendKeysAction) {
        releaseModifiers();
        bringForward(target);
        // The text is read back from the clipboard within PasteKeys::ReadDeadline; with no Unicode
        // text nothing is typed.
        const ClipboardSnapshot snapshot =
            m_services.clipboard.snapshot({ClipboardFormat::UnicodeText}, PasteKeys::ReadDeadline);
        if (snapshot.text)
            KeystrokeSender(m_services.keyboard).typeText(*snapshot.text);
    } else if (entry.Action == kPasteAction) {
        releaseModifiers();
        bringForward(target);
        // The picker hotkey would catch the program's own paste keys, so it is released around
        // them.
        m_services.picker.unregisterHotkey();
        m_services.paste.paste();
        m_services.picker.registerHotkey();
    }
}

void HotkeyDispatch::releaseModifiers() {
    // The modifiers of the hotkey the user may still hold would otherwise
    // combine with the keys that follow. The user lets go of them a moment
    // after the press; keys sent meanwhile would meet those releases
    // half-way, so that moment is waited for (bounded: a hotkey held on is
    // released for the user).
    m_services.keyboard.waitForModifiersReleased(kModifierReleaseWait);
    KeystrokeSender keys(m_services.keyboard);
    keys.sendKeyCodes(u"\u00FF"_s); // Alt up
    keys.sendKeyCodes(u"\u00FD"_s); // Ctrl up
    keys.sendKeyCodes(u"\u00FB"_s); // Shift up
    m_services.keyboard.flush();
}

void HotkeyDispatch::releaseKey(unsigned virtualKey) {
    if (virtualKey == 0)
        return;
    Keyboard &keyboard = m_services.keyboard;
    // A key-up event with the scan code mapVirtualKey gives for the key, flushed at once.
    keyboard.keybdEvent(virtualKey, keyboard.mapVirtualKey(virtualKey), /*keyUp=*/true);
    keyboard.flush();
}

void HotkeyDispatch::bringForward(WindowHandle target) {
    // Zero means no window is brought forward and the keys go wherever input goes now.
    if (target == 0)
        return;
    QPoint caret;
    makeWindowActive(m_services.windows, target, caret);
}

} // namespace vb
