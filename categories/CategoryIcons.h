#pragma once

#include "categories/CategoryNode.h"

#include <QIcon>

namespace vb {

// The four node icons, drawn at run time (no image files): a house-like
// root, a folder for an ordinary category, an open book for the default
// category and a bin for the Trash. Needs a QGuiApplication.
class CategoryIcons {
public:
    static QIcon icon(CategoryIcon kind);
};

} // namespace vb
