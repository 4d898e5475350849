#include "store/BmpCodec.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>

// Bitmap files from the clipboard and from stored payloads. Besides not
// crashing, whatever the reader accepts must survive being written and
// read again unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QImage image = vb::BmpCodec::decode(bytes);
    if (!image.isNull() && qint64(image.width()) * image.height() <= 65536) {
        const QImage again = vb::BmpCodec::decode(vb::BmpCodec::encode(image));
        if (again.size() != image.size())
            std::abort();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (again.pixel(x, y) != image.pixel(x, y))
                    std::abort();
    }
    (void)vb::BmpCodec::decodeDib(bytes);
    return 0;
}
