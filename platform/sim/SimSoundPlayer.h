#pragma once

#include "platform/SoundPlayer.h"

#include <QStringList>

namespace vb {

// Plays nothing: records the files it was asked to play that exist.
class SimSoundPlayer final : public SoundPlayer {
public:
    // False, and nothing recorded, for a path that is not a readable file.
    bool playSync(const QString &path) override;

    const QStringList &played() const { return m_played; }

private:
    QStringList m_played;
};

} // namespace vb
