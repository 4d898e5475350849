#pragma once

class QWidget;

namespace vb {

// Centres a dialog on its parent window, or on the screen when that would
// put it partly off the screen (or it has no parent). Call from showEvent,
// once the frame size is known.
void centreOnParentOrScreen(QWidget &dialog);

} // namespace vb
