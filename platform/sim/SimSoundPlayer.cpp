/*
 * Records a path only after checking that it names an existing, readable file. No sound is
 * produced.
 */
#include "platform/sim/SimSoundPlayer.h"

#include <QFileInfo>

namespace vb {

bool SimSoundPlayer::playSync(const QString &path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isReadable())
        return false;
    m_played.append(path);
    return true;
}

} // namespace vb
