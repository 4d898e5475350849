#pragma once

#include "platform/AtomTable.h"
#include "platform/Platform.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimHotkeys.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimMessageQueue.h"
#include "platform/sim/SimScreenPixels.h"
#include "platform/sim/SimSettingsKey.h"
#include "platform/sim/SimShell.h"
#include "platform/sim/SimSoundPlayer.h"
#include "platform/sim/SimWindows.h"

namespace vb {

// An in-memory desktop for tests: one of every platform service, wired to
// each other (the keyboard types into the windows, pastes from the
// clipboard and presses hotkeys; the clipboard and the hotkeys post to one
// message queue, which the keyboard's flush pumps). Tests hand platform() to
// the objects under test and drive and inspect the parts directly. Not
// copyable; the services live as long as the desktop.
class SimDesktop {
public:
    SimDesktop();
    SimDesktop(const SimDesktop &) = delete;
    SimDesktop &operator=(const SimDesktop &) = delete;

    Platform platform();

    SimClipboard &clipboard() { return m_clipboard; }
    SimHotkeys &hotkeys() { return m_hotkeys; }
    SimKeyboard &keyboard() { return m_keyboard; }
    SimWindows &windows() { return m_windows; }
    SimShell &shell() { return m_shell; }
    SimSettingsKey &settingsKey() { return m_settingsKey; }
    SimSoundPlayer &sound() { return m_sound; }
    AtomTable &atoms() { return m_atoms; }
    SimScreenPixels &screen() { return m_screen; }
    SimMessageQueue &messages() { return m_queue; }

    // Delivers every pending message, as the program's message loop would.
    void deliverPending() { m_queue.deliverPending(); }

private:
    SimMessageQueue m_queue;
    SimWindows m_windows;
    SimClipboard m_clipboard;
    SimHotkeys m_hotkeys;
    SimKeyboard m_keyboard;
    SimShell m_shell;
    SimSettingsKey m_settingsKey;
    SimSoundPlayer m_sound;
    AtomTable m_atoms;
    SimScreenPixels m_screen;
};

} // namespace vb
