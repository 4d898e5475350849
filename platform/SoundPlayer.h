#pragma once

#include <QString>

namespace vb {

// Plays a sound file and returns when it has finished.
class SoundPlayer {
public:
    SoundPlayer() = default;
    virtual ~SoundPlayer() = default;
    SoundPlayer(const SoundPlayer &) = delete;
    SoundPlayer &operator=(const SoundPlayer &) = delete;

    // Plays a WAV file synchronously; false when it cannot be read or played
    // (no sound device is not an error worth more than that).
    virtual bool playSync(const QString &path) = 0;
};

} // namespace vb
