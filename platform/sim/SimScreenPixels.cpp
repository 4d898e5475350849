/*
 * Serves grabs from one stored RGB32 picture placed at an origin. Until a test sets a picture, a
 * 640x480 dark cyan one sits at (0,0).
 */
#include "platform/sim/SimScreenPixels.h"

namespace vb {

SimScreenPixels::SimScreenPixels()
    : m_picture(640, 480, QImage::Format_RGB32) {
    m_picture.fill(Qt::darkCyan);
}

void SimScreenPixels::setPicture(const QImage &picture, QPoint origin) {
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    m_origin = origin;
}

QRect SimScreenPixels::virtualScreen() {
    return QRect(m_origin, m_picture.size());
}

QImage SimScreenPixels::grab(const QRect &area) {
    // Every call is counted, including one that yields a null image.
    ++m_grabs;
    const QRect wanted = area.intersected(virtualScreen());
    if (m_broken || wanted.isEmpty())
        return {};
    return m_picture.copy(wanted.translated(-m_origin));
}

} // namespace vb
