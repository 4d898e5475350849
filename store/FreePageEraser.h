#pragma once

#include <QtGlobal>

#include <chrono>

namespace vb {

class ClipStore;

// Lets a connection delete many clips quickly without leaving their bytes
// readable in the file. SQLite overwrites every freed page with zeros when
// secure_delete is on, which for a large purge costs a read, a journal write
// and a write of each page inside the batches. deferErasure() switches the
// connection to secure_delete FAST: cells freed on pages that stay in use are
// still cleared, whole freed pages go to the freelist as they are. Those are
// then overwritten afterwards, in short steps: fillSome() takes free pages
// into rows of zeros in FREEPAGEFILL until the freelist is empty, and
// release() deletes the rows again (their pages, already zero, go back to
// the freelist unwritten) and drops the table.
//
// The table doubles as the record that an erasure is owed: deferErasure()
// creates it before anything is deleted, release() drops it last, so a purge
// stopped or killed in between is finished by the next one (isOwed()).
class FreePageEraser {
public:
    static constexpr auto kTargetStepTime = std::chrono::milliseconds(40);

    explicit FreePageEraser(ClipStore &store);

    // Switches the connection to secure_delete FAST and records that the
    // free pages must be erased. Cheap when already recorded.
    void deferErasure();
    bool isOwed();
    // Fills free pages with zeros in one transaction of about
    // kTargetStepTime; false once the freelist is empty.
    bool fillSome();
    // Deletes one row of zeros in one transaction; false when none is left,
    // after dropping the table.
    bool releaseSome();
    qint64 freePages();

private:
    ClipStore &m_store;
    qint64 m_fillBudget = -1;
    qint64 m_stepPages = 256;
    bool m_owed = false;
};

} // namespace vb
