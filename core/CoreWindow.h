#pragma once

#include "capture/CaptureHost.h"

namespace vb {

// What the application core asks of the main window: the window's side of
// the capture (CaptureHost), the default category the rules file into, and
// the window's steps of the start-up and shutdown sequences, which the core
// runs in their fixed order. Called on the user-interface thread only.
class CoreWindow : public CaptureHost {
public:
    // The default category's id, 0 while there is none.
    virtual qint64 defaultCategoryId() const = 0;

    // -- start-up, in this order --
    // The settings were (re)loaded into the core's held settings: fonts,
    // marks and the viewer follow them. At start-up it runs inside the
    // settings' commit; after Options, in none.
    virtual void settingsLoaded() = 0;
    // The saved window layout, unless the window starts minimised (it is
    // applied when the window first shows then).
    virtual void applyLayout() = 0;
    // The splash window's progress bar.
    virtual void startupProgress(int percent) = 0;
    // The purge has run: list events count from here on, and the category
    // tree is built and the default category listed. Runs in the purge's
    // commit.
    virtual void loadCategoryTree() = 0;
    // The clipboard is heard from here on; `viewerChain` when the old
    // clipboard viewer chain is in use.
    virtual void captureStarted(bool viewerChain) = 0;
    // The hotkey filter and the clip hotkeys.
    virtual void startDelivery() = 0;
    // The previous-clip and next-clip hotkeys.
    virtual void startClipCycling() = 0;
    virtual void startupFinished() = 0;

    // -- shutdown, in this order --
    // The hotkey filter goes (and an open paste picker with it).
    virtual void stopHotkeyFilter() = 0;
    // After the clipboard and the probe stopped: list events are
    // suspended and every hotkey unregistered.
    virtual void stopDelivery() = 0;
    // The viewer's pending edit and notes are written.
    virtual void savePendingEdits() = 0;
    // The category tree and the layout, inside the core's closing commit.
    virtual void saveWindowState() = 0;
    // Atoms and the tray icon; the store closes after this.
    virtual void releaseWindowResources() = 0;
};

} // namespace vb
