#include "platform/x11/X11Screen.h"

#include <QtEndian>

#include <cstring>

namespace vb {

namespace {

// Bits per pixel and scanline padding of the server's images of `depth`;
// zeros when the server has no such format.
struct PixmapFormat {
    int bitsPerPixel = 0;
    int scanlinePad = 0;
};

PixmapFormat pixmapFormat(xcb_connection_t *connection, uint8_t depth) {
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
    for (; it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return {it.data->bits_per_pixel, it.data->scanline_pad};
    }
    return {};
}

} // namespace

X11Screen::X11Screen(const char *display)
    : m_connection(display) {}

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
    const QRect wanted = area.intersected(virtualScreen());
    if (wanted.isEmpty())
        return {};
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection.root(),
                      int16_t(wanted.x()), int16_t(wanted.y()), uint16_t(wanted.width()),
                      uint16_t(wanted.height()), ~0u),
        nullptr));
    if (!reply)
        return {};
    const PixmapFormat format = pixmapFormat(connection, reply->depth);
    QImage::Format imageFormat = QImage::Format_Invalid;
    if (format.bitsPerPixel == 32 && (reply->depth == 24 || reply->depth == 32))
        imageFormat = QImage::Format_RGB32;
    else if (format.bitsPerPixel == 16 && reply->depth == 16)
        imageFormat = QImage::Format_RGB16;
    if (imageFormat == QImage::Format_Invalid || format.scanlinePad <= 0)
        return {};
    const int pad = format.scanlinePad;
    const qsizetype bytesPerLine =
        (qsizetype(wanted.width()) * format.bitsPerPixel + pad - 1) / pad * (pad / 8);
    const int length = xcb_get_image_data_length(reply.get());
    if (length < bytesPerLine * wanted.height())
        return {};
    QImage image(wanted.size(), imageFormat);
    if (image.isNull())
        return {};
    const uint8_t *data = xcb_get_image_data(reply.get());
    const qsizetype rowBytes = qsizetype(wanted.width()) * (format.bitsPerPixel / 8);
    const bool serverLittleEndian =
        xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (int y = 0; y < wanted.height(); ++y) {
        const uint8_t *line = data + y * bytesPerLine;
        uchar *target = image.scanLine(y);
        if (serverLittleEndian == (QSysInfo::ByteOrder == QSysInfo::LittleEndian)) {
            std::memcpy(target, line, size_t(rowBytes));
        } else if (format.bitsPerPixel == 32) {
            for (int x = 0; x < wanted.width(); ++x)
                reinterpret_cast<quint32 *>(target)[x] =
                    qbswap(*reinterpret_cast<const quint32 *>(line + qsizetype(x) * 4));
        } else {
            for (int x = 0; x < wanted.width(); ++x)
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

} // namespace vb
