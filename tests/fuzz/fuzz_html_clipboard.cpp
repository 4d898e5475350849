#include "platform/x11/HtmlClipboardBlock.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

// A text/html answer and the page-address targets next to it, as any
// clipboard owner may hand them over. The HTML must come out as valid UTF-8
// without trailing NULs, an address as one trimmed line, and the block built
// from them must carry its header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray html = vb::HtmlClipboardBlock::htmlToUtf8(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(html);
    if (utf8.hasError() || html.endsWith('\0'))
        std::abort();
    for (const char *target : {"text/x-moz-url-priv", "chromium/x-source-url"}) {
        const QString address = vb::HtmlClipboardBlock::sourceUrl(target, bytes);
        if (address.contains(u'\n') || address.contains(u'\r') || address != address.trimmed())
            std::abort();
    }
    const QByteArray block = vb::HtmlClipboardBlock::build(
        html, vb::HtmlClipboardBlock::sourceUrl("chromium/x-source-url", bytes));
    if (!block.startsWith("Version:") || block.contains('\0'))
        std::abort();
    return 0;
}
