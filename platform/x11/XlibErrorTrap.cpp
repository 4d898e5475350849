/*
 * Installs a do-nothing Xlib error handler for the life of a trap and restores the previous one
 * afterwards, syncing at both ends so pending errors reach the right handler.
 */
#include "platform/x11/XlibErrorTrap.h"

#include <X11/Xlib.h>

namespace vb {

namespace {

int ignoreError(Display *, XErrorEvent *) {
    return 0;
}

} // namespace

XlibErrorTrap::XlibErrorTrap(_XDisplay *display)
    : m_display(display) {
    XSync(m_display, False);
    m_previous = reinterpret_cast<void (*)()>(XSetErrorHandler(&ignoreError));
}

XlibErrorTrap::~XlibErrorTrap() {
    XSync(m_display, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previous));
}

} // namespace vb
