#pragma once

#include <QIcon>

namespace vb {

// The program's own icon (window, tray, About box), drawn at run time so the
// program needs no image files: a clipboard with a sheet of paper.
QIcon appIcon();

} // namespace vb
