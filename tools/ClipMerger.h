#pragma once

#include "capture/ClipToStore.h"

#include <QList>
#include <QString>

#include <optional>

namespace vb {

class ClipStore;
class EditCache;

// Merge: joins the text of the selected clips into one text, for a new clip
// ("Merged Clip") or a file.
//
// The clips are taken in the list's display order; pictures ("Bitmap",
// "Metafile") are skipped. Each clip's payload is read through the edit
// cache (rich text interpreted, anything else as text) and its plain text
// added after a CR LF, so the merged text starts with a line break; a clip
// without a stored payload adds the line break alone. The merged text then
// becomes the edit cache's whole content in the default clip font, black:
// the edit cache is the scratch holder the storing reads a text clip from.
class ClipMerger {
public:
    struct Row {
        qint64 clipId = 0;
        // The row's Type as the list shows it.
        QString type;
    };

    struct Result {
        // Line breaks as CR LF throughout.
        QString text;
        // Clips whose payload was missing (each added an empty line).
        int missingPayloads = 0;
    };

    // The store and the edit cache must outlive the merger.
    ClipMerger(ClipStore &store, EditCache &editCache, const QString &fontFamily, int pointSize);

    // Builds the merged text into the edit cache. Throws StoreError when a
    // payload cannot be read.
    Result merge(const QList<Row> &rows);

    // The clip to store for a merge into category `categoryId`: "Merged
    // Clip", its size the merged text's length in characters (each CR LF
    // counts two), from "Vellumbox", type "Text", no address, no notes, no
    // comment prompt.
    static ClipToStore mergedClip(const Result &result, qint64 categoryId);

    // Writes the merge to a file: ".rtf" (any case) the edit cache's content
    // as an RTF document, any other name the merged text as plain text.
    // Nothing on success; otherwise the message to show.
    std::optional<QString> writeFile(const QString &fileName, const Result &result) const;

    static bool isPictureType(const QString &type);

private:
    ClipStore &m_store;
    EditCache &m_editCache;
    QString m_fontFamily;
    int m_pointSize;
};

} // namespace vb
