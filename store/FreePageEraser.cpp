#include "store/FreePageEraser.h"

#include "store/ClipStore.h"
#include "store/StoreTransaction.h"

#include <algorithm>
#include <chrono>

namespace vb {

namespace {

constexpr qint64 kFewestPages = 32;
constexpr qint64 kMostPages = 16384;

qint64 pragmaValue(ClipStore &store, const QString &sql) {
    Cursor cursor = store.query(sql);
    return cursor.step() ? cursor.int64(0) : 0;
}

} // namespace

FreePageEraser::FreePageEraser(ClipStore &store)
    : m_store(store) {}

void FreePageEraser::deferErasure() {
    if (!m_owed) {
        m_store.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS FREEPAGEFILL (Fill BLOB)"));
        m_owed = true;
    }
    m_store.execute(QStringLiteral("PRAGMA secure_delete=FAST"));
}

bool FreePageEraser::isOwed() {
    if (!m_owed) {
        Cursor cursor = m_store.query(QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type='table' AND name='FREEPAGEFILL'"));
        m_owed = cursor.step();
    }
    return m_owed;
}

qint64 FreePageEraser::freePages() {
    return pragmaValue(m_store, QStringLiteral("PRAGMA freelist_count"));
}

bool FreePageEraser::fillSome() {
    const auto started = std::chrono::steady_clock::now();
    StoreTransaction transaction(m_store);
    const qint64 free = freePages();
    // The program's connection frees pages meanwhile too (zeroed as it
    // frees them, by its own secure_delete): the fill chases them up to
    // twice the freelist it started from, so it ends whatever happens.
    if (m_fillBudget < 0)
        m_fillBudget = 2 * free + m_stepPages;
    if (free == 0 || m_fillBudget <= 0)
        return false;
    const qint64 pageSize = pragmaValue(m_store, QStringLiteral("PRAGMA page_size"));
    // Each overflow page carries its size less a 4-byte link; a page more
    // than asked keeps the last one from fitting on the table's own page.
    const qint64 taken = std::min(free, m_stepPages);
    const qint64 bytes = (taken + 1) * (pageSize - 4);
    // A zero-filled value is written as zeros over each page it takes; the
    // freelist's pages are taken before the file grows.
    m_store.execute(QStringLiteral("INSERT INTO FREEPAGEFILL (Fill) VALUES (zeroblob(?))"),
                    {bytes});
    transaction.commit();
    m_fillBudget -= taken + 1;
    // Each step aims at the target time from the last one's pace (the rows
    // it leaves are released one per step at about the same pace).
    const auto took = std::chrono::steady_clock::now() - started;
    if (took < kTargetStepTime * 2 / 3 && taken == m_stepPages)
        m_stepPages = std::min(kMostPages, m_stepPages * 3 / 2);
    else if (took > kTargetStepTime * 4 / 3)
        m_stepPages = std::max(kFewestPages, m_stepPages * 2 / 3);
    return true;
}

bool FreePageEraser::releaseSome() {
    if (!isOwed())
        return false;
    StoreTransaction transaction(m_store);
    qint64 rowId = -1;
    {
        Cursor row = m_store.query(QStringLiteral("SELECT ROWID FROM FREEPAGEFILL LIMIT 1"));
        if (row.step())
            rowId = row.int64(0);
    }
    if (rowId >= 0) {
        // Freed with secure_delete FAST or off, the zeroed pages go to the
        // freelist without being written again.
        m_store.execute(QStringLiteral("DELETE FROM FREEPAGEFILL WHERE ROWID=?"), {rowId});
        transaction.commit();
        return true;
    }
    m_store.execute(QStringLiteral("DROP TABLE FREEPAGEFILL"));
    transaction.commit();
    m_owed = false;
    m_fillBudget = -1;
    return false;
}

} // namespace vb
