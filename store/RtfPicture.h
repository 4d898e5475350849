#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

namespace vb {

// A picture embedded in an RTF document (a \pict group): its encoding, its data and the sizes the
// document gives. Decoding is bounded: a picture whose header claims far more pixels than its
// data could plausibly hold is refused, so memory stays proportional to the input.
class RtfPicture {
public:
    enum class Kind {
        None, // no blip type given (a \macpict, \pmmetafile or an unknown form)
        Png,
        Jpeg,
        Dib,      // \dibitmap: a device-independent bitmap without the file header
        Metafile, // \emfblip: an enhanced metafile
        WindowsMetafile,
    };

    Kind kind = Kind::None;
    QByteArray data;
    int pictureWidth = 0; // \picw, \pich: pixels for bitmaps, 0.01 mm for metafiles
    int pictureHeight = 0;
    int goalWidth = 0; // \picwgoal, \pichgoal: the display size in twips; 0 when absent
    int goalHeight = 0;
    int scaleX = 100; // \picscalex, \picscaley: percent
    int scaleY = 100;

    // True for a PNG, JPEG or DIB whose header a decoder accepts, with a size within the limits.
    // Reads only the header: cheap enough for plain-text extraction.
    bool hasReadableImage() const;
    // True for an enhanced metafile whose header record is well formed.
    bool hasMetafileHeader() const;
    // The decoded bitmap (PNG, JPEG, DIB); a null image when it cannot be decoded.
    QImage decodeImage() const;
    // The size to show the picture at, in pixels at 96 dpi: the goal size when given, else the
    // natural size; both scaled. Empty when neither is known.
    QSizeF displaySize(QSize naturalSize) const;

    // Most pixels a picture may decode to for its data size: deflate and JPEG do not compress
    // real pictures beyond about 1000:1, and nothing above 64 megapixels is a clipboard picture.
    // So the pictures of a document decode to at most about 4 KB per byte of their data, however
    // many there are.
    static qint64 pixelLimit(qsizetype dataSize);

private:
    // The bytes a Qt image reader understands: the data, or for a DIB the data with a bitmap file
    // header in front. Empty when a DIB's header is inconsistent.
    QByteArray readerBytes() const;
    const char *readerFormat() const;
};

} // namespace vb
