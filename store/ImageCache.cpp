/*
 * Holds one picture and hands it out as an image, a bitmap file or the metafile's bytes. Each
 * setter and loader starts with clear(), which keeps the two slots exclusive and drops the cached
 * drawing.
 */
#include "store/ImageCache.h"

#include "store/BmpCodec.h"
#include "store/EmfRenderer.h"

namespace vb {

void ImageCache::setBitmap(const QImage &image) {
    clear();
    m_bitmap = image;
}

bool ImageCache::loadBitmapPayload(QByteArrayView bmp) {
    clear();
    m_bitmap = BmpCodec::decode(bmp);
    return !m_bitmap.isNull();
}

QByteArray ImageCache::bitmapPayload() const {
    return BmpCodec::encode(m_bitmap);
}

bool ImageCache::setMetafile(const QByteArray &emf) {
    clear();
    if (!EmfHeader::isWellFormed(emf))
        return false;
    m_metafile = emf;
    m_header = EmfHeader(emf);
    return true;
}

QImage ImageCache::metafileImage(QSize size) const {
    if (!hasMetafile())
        return {};
    // The drawing is reused only for the same requested size. A failed render stays null, so it is
    // tried again on the next call.
    if (m_rendered.isNull() || m_renderedRequest != size) {
        m_rendered = EmfRenderer::render(m_metafile, size);
        m_renderedRequest = size;
    }
    return m_rendered;
}

QImage ImageCache::image() const {
    return hasBitmap() ? m_bitmap : metafileImage();
}

// The size comes from the header, so no drawing is needed.
QSize ImageCache::pixelSize() const {
    if (hasBitmap())
        return m_bitmap.size();
    if (hasMetafile())
        return m_header.pixelSize();
    return {};
}

void ImageCache::clear() {
    m_bitmap = QImage();
    m_metafile.clear();
    m_header = EmfHeader();
    m_rendered = QImage();
    m_renderedRequest = QSize();
}

} // namespace vb
