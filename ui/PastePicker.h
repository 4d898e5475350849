#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace vb {

class ClipStore;
class PastePickerHost;
class SettingsStore;
class PastePickerPopup;
class WindowSystem;

// The picker hotkey's work: pops up the newest clips at the caret of the
// program in front and pastes the one chosen there.
//
// run() does, in order: with the main window in front, pass the hotkey on
// as an ordinary paste into it (picker hotkey released around the
// keystroke) and stop. Otherwise release the picker hotkey; list the newest
// `NumClips` clips, newest first, leaving out the Trash's unless
// `ShowTrash` is "1"; with none to list, stop (nothing is shown and the main
// window stays as it was). Else remember the window in front as the paste
// target, hide the main window, show the picker with its top-left corner at
// the caret (the pointer when no caret can be read) kept inside the work
// area, and wait for it modally. When it closes with OK and an entry
// selected, copy that clip back and, with RelayPaste off, bring the target
// forward and paste into it (with RelayPaste on copy-back has pasted
// already). The picker hotkey is registered again on every way out,
// including a failing statement, whose StoreError then propagates; so it
// stays unregistered exactly while the picker is open.
//
// Typing in the picker narrows its list: the newest `NumClips` clips (the
// Trash's left out as above) whose text holds the typed text by the clip
// search's Text rule, found on a ListFilterWorker so the picker never
// waits; emptying the typed text lists the newest clips again.
//
// A `NumClips` that is not a decimal integer lists nothing. The references
// must outlive the object.
class PastePicker {
public:
    using ShowModal = std::function<int(PastePickerPopup &picker)>;

    PastePicker(PastePickerHost &host, ClipStore &store, SettingsStore &settings,
                WindowSystem &windows);

    void run();
    // True while run() is on the stack. A second run() meanwhile (the
    // hotkey registered again by another paste while the picker is open)
    // does nothing, so there is never more than one picker.
    bool isRunning() const { return m_running; }
    // Closes an open picker as if cancelled (the program is ending, or the
    // main window wants it gone); nothing when none is open.
    void cancel();

    // How the shown picker is waited for; returns the dialog's result. The
    // default runs its modal loop (QDialog::exec). Tests drive it here.
    void setShowModal(ShowModal showModal) { m_showModal = std::move(showModal); }

private:
    // What the picker lists: how many clips, and the category left out.
    struct Scope {
        qint64 limit = 0;
        std::optional<qint64> leftOut;
    };
    std::optional<Scope> listScope();
    void passPasteToMainWindow();
    void list(PastePickerPopup &picker);
    void placeAndShow(PastePickerPopup &picker);

    PastePickerHost &m_host;
    ClipStore &m_store;
    SettingsStore &m_settings;
    WindowSystem &m_windows;
    ShowModal m_showModal;
    // The open picker while run() waits for it; null otherwise.
    PastePickerPopup *m_picker = nullptr;
    bool m_running = false;
};

} // namespace vb
