#include "capture/CapturedHtml.h"

#include <cstdint>
#include <cstdlib>

// The HTML clipboard block as any clipboard owner may hand it over. Besides
// not crashing, the results must be trimmed and the address a single line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView block(reinterpret_cast<const char *>(data), qsizetype(size));
    const vb::CapturedHtml html = vb::CapturedHtml::parse(block);
    for (const QString *text : {&html.notes, &html.sourceUrl}) {
        if (!text->isEmpty() && (text->front().unicode() <= 0x20 || text->back().unicode() <= 0x20))
            std::abort();
    }
    if (html.sourceUrl.contains(u'\r'))
        std::abort();
    return 0;
}
