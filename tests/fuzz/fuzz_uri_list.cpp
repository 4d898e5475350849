#include "platform/x11/UriList.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

// A text/uri-list answer as any clipboard owner may hand it over. The paths
// read from it must be local and non-empty, and the list the program builds
// from them must read back as the same files (the path may come back with
// repeated or trailing slashes dropped, which name the same file). A name
// whose bytes are not UTF-8 has no exact text form and is not compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList paths = vb::UriList::parseFiles(bytes);
    for (const QString &path : paths) {
        if (path.isEmpty())
            std::abort();
    }
    const QStringList again = vb::UriList::parseFiles(vb::UriList::build(paths));
    if (again.size() != paths.size())
        std::abort();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (paths.at(i).contains(QChar::ReplacementCharacter))
            continue;
        if (QDir::cleanPath(again.at(i)) != QDir::cleanPath(paths.at(i)))
            std::abort();
    }
    (void)vb::UriList::gnomeCopiedFiles(paths);
    return 0;
}
