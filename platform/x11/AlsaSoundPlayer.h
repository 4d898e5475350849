#pragma once

#include "platform/SoundPlayer.h"

#include <QByteArray>
#include <QString>

namespace vb {

class WavFile;

// Plays WAV files through ALSA and returns once the device has played the
// last sample. The file is mapped, not read, so a large file costs no memory
// of its own.
class AlsaSoundPlayer final : public SoundPlayer {
public:
    // `device` is an ALSA PCM name; "default" is the user's sound output,
    // "null" discards the samples (tests).
    explicit AlsaSoundPlayer(const QString &device = QStringLiteral("default"));

    // False when the file cannot be read, is not a WAV file this player
    // reads, or the device cannot be opened or refuses the format.
    bool playSync(const QString &path) override;
    // Plays already parsed samples: `samples` holds wav.frameCount() frames.
    bool play(const WavFile &wav, const char *samples);

private:
    QByteArray m_device;
};

} // namespace vb
