#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace vb {

// Draws enhanced metafiles ("Metafile" clip payloads). The metafile is
// turned into SVG and the SVG drawn with Qt. Only a stream that passes
// EmfHeader::checkStream() reaches the converter, which was not written for
// hostile input. Calls are serialised internally (the converter keeps
// global state), so any thread may call; expect tens of milliseconds.
class EmfRenderer {
public:
    // The picture drawn on white, in Format_RGB32, at `size`, or at the
    // header's pixel size when `size` is empty. A size larger than the
    // renderer's limit (16384 pixels a side, 2^25 pixels in all) is scaled
    // down keeping the aspect ratio. A null image when the metafile is
    // refused, the converter fails or the size is empty.
    static QImage render(const QByteArray &emf, QSize size = {});

    // The converter's SVG for a checked metafile drawn at `size`; empty
    // when refused or on failure.
    static QByteArray toSvg(const QByteArray &emf, QSize size);

    // The size render() actually uses for a requested size.
    static QSize boundedSize(QSize size);
};

} // namespace vb
