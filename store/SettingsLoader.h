#pragma once

#include "store/HeldSettings.h"

namespace vb {

class SettingsStore;
class SettingsKey;
class SecretStore;

// Turns the SETTINGS rows into held settings, writing the defaults of
// missing keys back where the catalogue says so and normalising the
// RelayPaste and CaptureOff flags. Applying the values to windows, menus
// and hotkeys is the caller's part.
class SettingsLoader {
public:
    // Throws StoreError with a conversion message when a stored number is
    // not a decimal integer; keys written before that keep what was written.
    // `haveWebBrowser` false holds URLLaunch as 0 whatever is stored.
    static HeldSettings load(SettingsStore &settings, SettingsKey &registry, SecretStore &secrets,
                             bool haveWebBrowser);

    // Stores the held start count at shutdown, so that the next load, which
    // holds one more, counts that start too.
    static void storeStartCount(SettingsStore &settings, const HeldSettings &held);
};

} // namespace vb
