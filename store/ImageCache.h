#pragma once

#include "store/EmfHeader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace vb {

// The program's hidden picture holder: converts pictures between the
// clipboard's forms and the "Bitmap" / "Metafile" payloads. It holds at
// most one picture, either in the bitmap slot (a QImage) or in the metafile
// slot (the metafile's bytes exactly as they came, plus its parsed header);
// filling one slot empties the other, and a failed load leaves both empty.
// No widgets; failures are reported as false or a null/empty result.
class ImageCache {
public:
    // -- bitmap slot --
    // Holds `image`; a null image empties the holder.
    void setBitmap(const QImage &image);
    // The held bitmap; null when the holder has none.
    QImage bitmap() const { return m_bitmap; }
    bool hasBitmap() const { return !m_bitmap.isNull(); }
    // Loads a bitmap file (a "Bitmap" payload). False, holder empty, when
    // the bytes are not a readable bitmap file.
    bool loadBitmapPayload(QByteArrayView bmp);
    // The held bitmap as a complete bitmap file; empty without one.
    QByteArray bitmapPayload() const;

    // -- metafile slot --
    // Holds an enhanced metafile as it came from the clipboard. The stream
    // must pass EmfHeader::checkStream(); false, holder empty, otherwise.
    bool setMetafile(const QByteArray &emf);
    // The held metafile's bytes; empty without one.
    QByteArray metafile() const { return m_metafile; }
    bool hasMetafile() const { return !m_metafile.isEmpty(); }
    // Loads a "Metafile" payload; same rules as setMetafile().
    bool loadMetafilePayload(const QByteArray &emf) { return setMetafile(emf); }
    // The held metafile's bytes exactly as they came; empty without one.
    QByteArray metafilePayload() const { return m_metafile; }
    // The held metafile's header; invalid without one.
    EmfHeader metafileHeader() const { return m_header; }
    // The held metafile drawn on white at its pixel size (or `size`); the
    // last drawing is kept, so asking again is cheap. Null without a
    // metafile or when it cannot be drawn.
    QImage metafileImage(QSize size = {}) const;

    // -- either slot --
    // The held picture as an image: the bitmap, or the metafile drawn.
    QImage image() const;
    // The held picture's size in pixels (a metafile's from its header);
    // invalid when empty. This is the size in the clip name "Image W x H".
    QSize pixelSize() const;
    bool isEmpty() const { return !hasBitmap() && !hasMetafile(); }
    void clear();

private:
    QImage m_bitmap;
    QByteArray m_metafile;
    EmfHeader m_header;
    mutable QImage m_rendered;
    mutable QSize m_renderedRequest;
};

} // namespace vb
