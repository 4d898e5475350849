#include "store/EmfHeader.h"

#include <cstdint>
#include <cstdlib>

// Enhanced metafiles from the clipboard and from stored payloads: the
// header parse and the record walk that guards the renderer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const vb::EmfHeader header(bytes);
    const QSize pixels = header.pixelSize();
    if (pixels.isValid() && (pixels.width() < 0 || pixels.height() < 0))
        std::abort();
    const vb::EmfHeader::StreamError error = vb::EmfHeader::checkStream(bytes);
    if (error == vb::EmfHeader::StreamError::None &&
        (!header.isValid() || header.totalBytes() > size))
        std::abort();
    return 0;
}
