#include "platform/x11/UriList.h"

#include <cstdint>
#include <cstdlib>

// A text/uri-list answer as any clipboard owner may hand it over. The paths
// read from it must be local and non-empty, and the list the program builds
// from them must read back as the same paths.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList paths = vb::UriList::parseFiles(bytes);
    for (const QString &path : paths) {
        if (path.isEmpty())
            std::abort();
    }
    if (vb::UriList::parseFiles(vb::UriList::build(paths)) != paths)
        std::abort();
    (void)vb::UriList::gnomeCopiedFiles(paths);
    return 0;
}
