#pragma once

#include <QIcon>

namespace vb {

// The program's own icon (window, tray, About box): the scalable icon the
// package installs (data/icons), built into the program as a resource.
QIcon appIcon();

} // namespace vb
