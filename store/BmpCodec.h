#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace vb {

// Windows bitmap files: the payload of "Bitmap" clips and the image/bmp
// clipboard target. Pure functions; failures give an empty array or a null
// image, never an exception.
class BmpCodec {
public:
    // A complete bitmap file: the 14-byte "BM" file header (file size, zero
    // reserved words, pixel offset), the information header, the colour
    // table or masks the depth needs, then the rows bottom-up, each padded
    // to 4 bytes. The picture keeps its own depth where the format can carry
    // it: mono and 8-bit indexed pictures keep their colour table (8-bit
    // greyscale is written as indexed with a grey table), 16-bit ones stay
    // 16-bit, other opaque pictures are written at 24 bits. A picture with
    // an alpha channel is written as 32-bit BI_BITFIELDS with a V5 header
    // and straight (not premultiplied) alpha. A null image gives an empty
    // array.
    static QByteArray encode(const QImage &image);

    // Reads a bitmap file: core (OS/2 1.x), info, V2 to V5 and OS/2 2.x
    // headers; 1, 2, 4, 8, 16, 24 and 32 bits; uncompressed, RLE4, RLE8 and
    // bit-field masks; top-down and bottom-up rows. The file size in the
    // file header is ignored (some writers fill in a wrong one). Embedded
    // JPEG/PNG bitmaps and truncated or inconsistent files give a null
    // image. The picture is never larger than the data can describe, so a
    // hostile header cannot make this allocate beyond a small multiple of
    // the input (RLE pictures are capped at a fixed pixel count instead).
    //
    // Result formats: Format_Mono (1 bit), Format_Indexed8 (2 to 8 bits,
    // RLE), Format_RGB16 / Format_RGB555 (16-bit 5-6-5 / 5-5-5),
    // Format_RGB888 (24 bits), Format_RGB32 or Format_ARGB32 (32 bits and
    // other masks; alpha only when the header declares an alpha mask and
    // some pixel is not fully transparent, as writers that leave the alpha
    // byte at zero mean an opaque picture).
    static QImage decode(QByteArrayView file);

    // Reads a packed device-independent bitmap: the information header,
    // colour table or masks and pixels with no file header (the clipboard's
    // CF_DIB and RTF's \dibitmap). The pixels start right after the colour
    // table. Same formats and limits as decode().
    static QImage decodeDib(QByteArrayView dib);
};

} // namespace vb
