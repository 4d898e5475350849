#pragma once

namespace vb {

class ClipStore;

// Scope in which the store's statements, payload writes included, commit
// together: commit() makes them permanent; leaving the scope without it
// (an exception, an early return) rolls them back. Scopes nest.
class StoreTransaction {
public:
    explicit StoreTransaction(ClipStore &store);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;

    // Throws StoreError when SQLite refuses the commit; the transaction is
    // then rolled back by the destructor.
    void commit();

private:
    ClipStore &m_store;
    bool m_open = true;
};

} // namespace vb
