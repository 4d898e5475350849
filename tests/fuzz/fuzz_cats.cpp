#include "categories/CategoryTreeModel.h"
#include "categories/CatsCodec.h"

#include <cstdint>
#include <cstdlib>

// The saved category tree (the CATS row), which may be damaged or written
// by another layout. Besides not crashing: whatever decodes must encode to
// bytes that decode again to the same encoding (invalid UTF-8 in a caption
// is the one thing a first pass may change), and load into the model as a
// well-formed tree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto root = vb::CatsCodec::decode(bytes);
    if (!root)
        return 0;
    const QByteArray encoded = vb::CatsCodec::encode(*root);
    const auto again = vb::CatsCodec::decode(encoded);
    if (!again || vb::CatsCodec::encode(*again) != encoded)
        std::abort();
    vb::CategoryTreeModel model;
    if (!model.deserialize(bytes))
        std::abort();
    const QModelIndex rootIndex = model.rootIndex();
    for (const QModelIndex &index : model.allIndexes()) {
        if (!model.node(index) || index.parent().isValid() == (index == rootIndex))
            std::abort();
        (void)index.data(vb::CategoryTreeModel::TagRole);
    }
    return 0;
}
