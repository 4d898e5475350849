#pragma once

#include <QString>

#include <functional>

namespace vb {
class ClipStore;
}

namespace vb::bench {

struct GeneratorOptions {
    qint64 clips = 100000;
    int categories = 300;   // including the default category and the Trash
    int picturePercent = 3; // share of Bitmap and Metafile clips
    quint32 seed = 20261215;
    // Every clip goes to the default category (the other categories are
    // still made, empty): one large list for the clip browser's figures.
    bool oneCategory = false;
};

struct GeneratorResult {
    qint64 clips = 0;
    qint64 categories = 0;
    qint64 payloadBytes = 0;
};

// Fills an open store (tables created) with a category tree and clips of
// mixed types and sizes, as the capture would have stored them: record,
// payload and dates oldest first, so ROWID order is capture order. Rows are
// written in large transactions. The settings DefCat40 and TrashCat40 name
// the default category and the Trash.
//
// Mix: about 72% text, 13% rich text, 10% file lists, the rest pictures
// (nine bitmaps to one metafile); most texts are short, a few reach 100 KB.
class ClipGenerator {
public:
    ClipGenerator(ClipStore &store, GeneratorOptions options);

    // Runs the generation; progress (if given) is called with the number of
    // clips written after every batch.
    GeneratorResult run(const std::function<void(qint64)> &progress = {});

private:
    ClipStore &m_store;
    GeneratorOptions m_options;
};

} // namespace vb::bench
