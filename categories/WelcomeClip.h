#pragma once

#include <QString>

namespace vb {

class ClipStore;

// The clip a new database starts with: a short rich-text document that
// introduces the program, stored as a "Text" clip named "Welcome to
// Vellumbox" from the window "Vellumbox".
class WelcomeClip {
public:
    static const QString Name;

    // Writes the document to "_new.rtf" in the data directory (replacing
    // any earlier file of that name), reads it back through the hidden
    // editor, removes the file and stores the clip in the category. Its
    // size is the number of characters of the document's text. Returns the
    // clip id; store failures throw StoreError.
    static qint64 add(ClipStore &store, qint64 categoryId, const QString &dataDirectory);
};

} // namespace vb
