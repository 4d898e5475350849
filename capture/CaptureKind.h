#pragma once

namespace vb {

// What a captured clip is, as rules test it. The values are the codes of
// the rule fields "Is Text", "Is RTF", "Is Image" and "Is DropFile", so a
// type condition holds exactly when its field code equals the kind.
enum class CaptureKind { None = 0, Text = 4, RichText = 5, Image = 6, FileList = 7 };

} // namespace vb
