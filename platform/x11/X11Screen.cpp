/*
 * Captures areas of the root window into QImages. When the server supports MIT-SHM and copying was
 * not demanded, grab asks the server to write into a shared segment; otherwise, or after the
 * shared path fails once, it uses GetImage, which sends the pixels in the reply. Both paths decode
 * the same Z-format bytes through imageFromZPixmap, which takes bits per pixel and scanline
 * padding from the server's pixmap formats and swaps bytes when server and host order differ.
 * m_sharedMemory is set in the constructor and only ever cleared afterwards.
 */
#include "platform/x11/X11Screen.h"

#include "platform/x11/SharedImageSegment.h"

#include <QtEndian>

#include <cstring>

namespace vb {

namespace {

// Bits per pixel and scanline padding of the server's images of `depth`;
// zeros when the server has no such format.
struct PixmapFormat {
    int bitsPerPixel = 0;
    int scanlinePad = 0;

    // Bytes of a scanline `width` pixels wide, padding included (0 for an
    // unknown format).
    qsizetype bytesPerLine(int width) const {
        if (scanlinePad <= 0)
            return 0;
        // Rounds the line up to whole padding units: 3 pixels at 24 bits with 32-bit padding gives
        // (72 + 31) / 32 = 3 units of 4 bytes, 12 bytes.
        return (qsizetype(width) * bitsPerPixel + scanlinePad - 1) / scanlinePad *
               (scanlinePad / 8);
    }
};

PixmapFormat pixmapFormat(xcb_connection_t *connection, uint8_t depth) {
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
    // The setup's pixmap formats list the layout for each depth the server supports; an unlisted
    // depth gives zeros.
    for (; it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return {it.data->bits_per_pixel, it.data->scanline_pad};
    }
    return {};
}

// The pixels of a Z-format image of `depth` and `size` as the server wrote
// them in `data` (`length` bytes); a null image for a layout this cannot
// read.
QImage imageFromZPixmap(xcb_connection_t *connection, uint8_t depth, const uint8_t *data,
                        qsizetype length, const QSize &size) {
    const PixmapFormat format = pixmapFormat(connection, depth);
    QImage::Format imageFormat = QImage::Format_Invalid;
    // Only 32-bit pixels at depth 24 or 32 and 16-bit pixels at depth 16 are read; any other
    // layout yields a null image.
    if (format.bitsPerPixel == 32 && (depth == 24 || depth == 32))
        imageFormat = QImage::Format_RGB32;
    else if (format.bitsPerPixel == 16 && depth == 16)
        imageFormat = QImage::Format_RGB16;
    if (imageFormat == QImage::Format_Invalid || format.scanlinePad <= 0)
        return {};
    const qsizetype bytesPerLine = format.bytesPerLine(size.width());
    // The buffer must cover every padded line, or reading the last rows would run past the data.
    if (length < bytesPerLine * size.height())
        return {};
    QImage image(size, imageFormat);
    if (image.isNull())
        return {};
    // Only the pixel bytes of each line are copied, so the server's padding never reaches the
    // image.
    const qsizetype rowBytes = qsizetype(size.width()) * (format.bitsPerPixel / 8);
    const bool serverLittleEndian =
        xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (int y = 0; y < size.height(); ++y) {
        const uint8_t *line = data + y * bytesPerLine;
        uchar *target = image.scanLine(y);
        // When server and host byte orders match the line is copied whole; otherwise each pixel is
        // swapped at its own width.
        if (serverLittleEndian == (QSysInfo::ByteOrder == QSysInfo::LittleEndian)) {
            std::memcpy(target, line, size_t(rowBytes));
        } else if (format.bitsPerPixel == 32) {
            for (int x = 0; x < size.width(); ++x)
                reinterpret_cast<quint32 *>(target)[x] =
                    qbswap(*reinterpret_cast<const quint32 *>(line + qsizetype(x) * 4));
        } else {
            for (int x = 0; x < size.width(); ++x)
                reinterpret_cast<quint16 *>(target)[x] =
                    qbswap(*reinterpret_cast<const quint16 *>(line + qsizetype(x) * 2));
        }
    }
    // Depth 24 leaves the top byte undefined; RGB32 wants it opaque.
    if (imageFormat == QImage::Format_RGB32) {
        for (int y = 0; y < image.height(); ++y) {
            auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                pixels[x] |= 0xff000000u;
        }
    }
    return image;
}

} // namespace

X11Screen::X11Screen(const char *display, Transfer transfer)
    : m_connection(display) {
    // Transfer::Copied or a failed connection leaves m_sharedMemory false, so every grab uses
    // GetImage.
    if (transfer == Transfer::Copied || !isValid())
        return;
    const xcb_query_extension_reply_t *shm =
        xcb_get_extension_data(m_connection.get(), &xcb_shm_id);
    if (!shm || !shm->present)
        return;
    XcbReply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(
        m_connection.get(), xcb_shm_query_version(m_connection.get()), nullptr));
    // Shared memory is used only when the server answered the version query.
    m_sharedMemory = version != nullptr;
}

QRect X11Screen::virtualScreen() {
    if (!isValid())
        return {};
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, m_connection.root()), nullptr));
    if (!geometry)
        return {};
    // The root window is the virtual screen: monitors are laid out inside it.
    return QRect(0, 0, geometry->width, geometry->height);
}

QImage X11Screen::grab(const QRect &area) {
    // Clipping to the root window keeps requests inside the screen; an area wholly outside gives a
    // null image.
    const QRect wanted = area.intersected(virtualScreen());
    if (wanted.isEmpty())
        return {};
    if (m_sharedMemory) {
        if (std::optional<QImage> image = grabShared(wanted))
            return *image;
    }
    return grabCopied(wanted);
}

std::optional<QImage> X11Screen::grabShared(const QRect &area) {
    xcb_connection_t *connection = m_connection.get();
    const uint8_t depth = m_connection.screen()->root_depth;
    const PixmapFormat format = pixmapFormat(connection, depth);
    const qsizetype length = format.bytesPerLine(area.width()) * area.height();
    // An empty area or an unknown pixmap format gives an engaged but null image, so grab returns
    // it without trying GetImage.
    if (length <= 0)
        return QImage();
    SharedImageSegment segment(connection, size_t(length));
    if (!segment.isValid()) {
        // A segment that cannot be created turns shared grabs off for the rest of this object's
        // life.
        m_sharedMemory = false;
        return std::nullopt;
    }
    // The plane mask of all ones asks for every bit plane, and offset 0 places the image at the
    // start of the segment.
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, m_connection.root(), int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment.segment(), 0),
        nullptr));
    segment.serverHasAttached();
    if (!reply) {
        // The server could not attach the segment (a remote display) or
        // read into it: GetImage from now on.
        m_sharedMemory = false;
        return std::nullopt;
    }
    return imageFromZPixmap(connection, reply->depth, segment.data(), length, area.size());
}

QImage X11Screen::grabCopied(const QRect &area) {
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection.root(), int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr));
    if (!reply)
        return {};
    // The reply's own data length is passed, so imageFromZPixmap rejects a reply too short for the
    // requested area.
    return imageFromZPixmap(connection, reply->depth, xcb_get_image_data(reply.get()),
                            xcb_get_image_data_length(reply.get()), area.size());
}

} // namespace vb
