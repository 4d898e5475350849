#include "store/StoreTransaction.h"

#include "store/ClipStore.h"
#include "store/StoreError.h"

namespace vb {

StoreTransaction::StoreTransaction(ClipStore &store)
    : m_store(store) {
    m_store.beginTransaction();
}

StoreTransaction::~StoreTransaction() {
    if (!m_open)
        return;
    try {
        m_store.rollbackTransaction();
    } catch (const StoreError &) {
        // The connection is gone or SQLite already rolled back on its own
        // (a full disk, an I/O error); there is nothing left to undo.
    }
}

void StoreTransaction::commit() {
    m_store.commitTransaction();
    m_open = false;
}

} // namespace vb
