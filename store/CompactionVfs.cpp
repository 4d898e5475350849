/*
 * Wraps SQLite's default file layer so that every call passes through unchanged, except writes:
 * each write is first checked against a shared growth budget and, once it succeeds, counted by the
 * kind of file it went to. vfsOpen places the real file in the memory just behind each CountedFile
 * header and opens it through the default layer. It then points the wrapper at the method table
 * that matches the real file's version. Each file entry point recovers the real file from that
 * header, and each layer entry point reaches the default layer through the CompactionVfs held in
 * pAppData, so that object must outlive every file it opened.
 */
#include "store/CompactionVfs.h"

#include <cstdint>

namespace vb {

namespace {

// The file as SQLite sees it: the real file follows it in the same block
// (szOsFile is the real layer's size plus this header).
struct CountedFile {
    // base must stay the first member: SQLite hands the layer a pointer to it, and counted() reads
    // that same pointer as the whole CountedFile.
    sqlite3_file base;
    // Points just past this header, at the default layer's own file state in the same allocation.
    sqlite3_file *real;
    CompactionVfs *owner;
    // The flags SQLite opened the file with; countWrite sorts the written bytes by them.
    int openFlags;
};

CountedFile *counted(sqlite3_file *file) {
    return reinterpret_cast<CountedFile *>(file);
}
sqlite3_file *realOf(sqlite3_file *file) {
    return counted(file)->real;
}
CompactionVfs *ownerOf(sqlite3_vfs *vfs) {
    return static_cast<CompactionVfs *>(vfs->pAppData);
}

int fileClose(sqlite3_file *file) {
    sqlite3_file *real = realOf(file);
    // Closes the real file only when it has methods; otherwise there is nothing to close and
    // success is reported.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}
int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) {
    CountedFile *wrapper = counted(file);
    sqlite3_file *real = wrapper->real;
    sqlite3_int64 size = 0;
    // An unreadable size is taken as 0, so the whole extent up to the write's end is charged as
    // growth.
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK)
        size = 0;
    // Only bytes past the current end count: a 4096-byte file written with 1024 bytes at offset
    // 3584 ends at 4608, so growth is 512; a write wholly inside the file grows it by 0 and is
    // never refused.
    const sqlite3_int64 growth = offset + amount > size ? offset + amount - size : 0;
    if (growth > 0 && !wrapper->owner->takeGrowth(growth))
        return SQLITE_FULL;
    const int rc = real->pMethods->xWrite(real, buffer, amount, offset);
    // Only successful writes are counted, at their full amount, including bytes overwritten in
    // place.
    if (rc == SQLITE_OK)
        wrapper->owner->countWrite(wrapper->openFlags, amount);
    return rc;
}
int fileTruncate(sqlite3_file *file, sqlite3_int64 size) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}
int fileSync(sqlite3_file *file, int flags) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSync(real, flags);
}
int fileSize(sqlite3_file *file, sqlite3_int64 *size) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}
int fileLock(sqlite3_file *file, int level) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xLock(real, level);
}
int fileUnlock(sqlite3_file *file, int level) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}
int fileCheckReservedLock(sqlite3_file *file, int *out) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, out);
}
int fileControl(sqlite3_file *file, int op, void *arg) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileControl(real, op, arg);
}
int fileSectorSize(sqlite3_file *file) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSectorSize(real);
}
int fileDeviceCharacteristics(sqlite3_file *file) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}
int fileShmMap(sqlite3_file *file, int page, int size, int extend, void volatile **out) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmMap(real, page, size, extend, out);
}
int fileShmLock(sqlite3_file *file, int offset, int n, int flags) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}
void fileShmBarrier(sqlite3_file *file) {
    sqlite3_file *real = realOf(file);
    real->pMethods->xShmBarrier(real);
}
int fileShmUnmap(sqlite3_file *file, int deleteFlag) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}
int fileFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFetch(real, offset, amount, out);
}
int fileUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnfetch(real, offset, page);
}

// Indexed by the real file's method version, so SQLite never calls through
// this layer what the real file lacks.
const sqlite3_io_methods kMethods[4] = {
    {},
    {1, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
     fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {2, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
     fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics, fileShmMap,
     fileShmLock, fileShmBarrier, fileShmUnmap, nullptr, nullptr},
    {3, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
     fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics, fileShmMap,
     fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch, fileUnfetch},
};

int vfsOpen(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
    CompactionVfs *owner = ownerOf(vfs);
    auto *wrapper = counted(file);
    // The real file's state lives in the bytes SQLite allocated after this header, which the
    // constructor's szOsFile reserves.
    wrapper->real = reinterpret_cast<sqlite3_file *>(wrapper + 1);
    wrapper->owner = owner;
    wrapper->openFlags = flags;
    // Left NULL unless the real open sets methods, so SQLite does not call this layer's xClose on
    // a file that was never opened.
    wrapper->base.pMethods = nullptr;
    const int rc = owner->real()->xOpen(owner->real(), name, wrapper->real, flags, outFlags);
    if (wrapper->real->pMethods) {
        const int version = wrapper->real->pMethods->iVersion;
        // Clamps the version into 1..3, so version 0 uses table 1 and anything above 3 uses table
        // 3.
        wrapper->base.pMethods = &kMethods[version < 1 ? 1 : version > 3 ? 3 : version];
    }
    // The real layer's code is returned as is; methods are installed whenever the real open left
    // some, even when it failed.
    return rc;
}
int vfsDelete(sqlite3_vfs *vfs, const char *name, int syncDir) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    return real->xDelete(real, name, syncDir);
}
int vfsAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    return real->xAccess(real, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    return real->xFullPathname(real, name, size, out);
}
void *vfsDlOpen(sqlite3_vfs *vfs, const char *name) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    return real->xDlOpen(real, name);
}
void vfsDlError(sqlite3_vfs *vfs, int size, char *out) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    real->xDlError(real, size, out);
}
void (*vfsDlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    return real->xDlSym(real, handle, symbol);
}
void vfsDlClose(sqlite3_vfs *vfs, void *handle) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    real->xDlClose(real, handle);
}
int vfsRandomness(sqlite3_vfs *vfs, int size, char *out) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    return real->xRandomness(real, size, out);
}
int vfsSleep(sqlite3_vfs *vfs, int microseconds) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    return real->xSleep(real, microseconds);
}
int vfsCurrentTime(sqlite3_vfs *vfs, double *out) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    return real->xCurrentTime(real, out);
}
int vfsGetLastError(sqlite3_vfs *vfs, int size, char *out) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    // A default layer without xGetLastError reports 0, meaning no error text.
    return real->xGetLastError ? real->xGetLastError(real, size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *out) {
    sqlite3_vfs *real = ownerOf(vfs)->real();
    if (real->iVersion >= 2 && real->xCurrentTimeInt64)
        return real->xCurrentTimeInt64(real, out);
    // Falls back to the real-valued clock, in days, scaled to milliseconds: 2.5 days gives
    // 216000000.
    double days = 0;
    const int rc = real->xCurrentTime(real, &days);
    *out = sqlite3_int64(days * 86400000.0);
    return rc;
}

} // namespace

// The object's address in hex keeps the names of two live instances distinct.
CompactionVfs::CompactionVfs()
    : m_name(QByteArrayLiteral("vb-compaction-")
                 .append(QByteArray::number(quint64(reinterpret_cast<std::uintptr_t>(this)), 16))) {
    // A null name asks SQLite for its default layer.
    m_real = sqlite3_vfs_find(nullptr);
    if (!m_real)
        return;
    m_vfs.iVersion = 2;
    // Each file needs room for this layer's header followed by the real layer's file state.
    m_vfs.szOsFile = int(sizeof(CountedFile)) + m_real->szOsFile;
    m_vfs.mxPathname = m_real->mxPathname;
    m_vfs.zName = m_name.constData();
    m_vfs.pAppData = this;
    m_vfs.xOpen = vfsOpen;
    m_vfs.xDelete = vfsDelete;
    m_vfs.xAccess = vfsAccess;
    m_vfs.xFullPathname = vfsFullPathname;
    m_vfs.xDlOpen = vfsDlOpen;
    m_vfs.xDlError = vfsDlError;
    m_vfs.xDlSym = vfsDlSym;
    m_vfs.xDlClose = vfsDlClose;
    m_vfs.xRandomness = vfsRandomness;
    m_vfs.xSleep = vfsSleep;
    m_vfs.xCurrentTime = vfsCurrentTime;
    m_vfs.xGetLastError = vfsGetLastError;
    m_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The 0 registers the layer without making it the default.
    m_registered = sqlite3_vfs_register(&m_vfs, 0) == SQLITE_OK;
}

CompactionVfs::~CompactionVfs() {
    // Only a registered layer is unregistered; an unregistered one was never known to SQLite.
    if (m_registered)
        sqlite3_vfs_unregister(&m_vfs);
}

void CompactionVfs::countWrite(int openFlags, qint64 bytes) {
    // Write-ahead log bytes count with the main database, and temp and transient databases count
    // as temporary; writes to any other kind of file are counted in neither.
    if (openFlags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL))
        m_mainWritten += bytes;
    else if (openFlags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB))
        m_tempWritten += bytes;
}

bool CompactionVfs::takeGrowth(qint64 growth) {
    // The limit is read once per call; a negative limit admits any growth and charges nothing.
    const qint64 limit = m_growthLimit.load();
    if (limit < 0)
        return true;
    qint64 grown = m_grown.load();
    // On a lost race, compare_exchange_weak reloads grown, so another thread's charge is checked
    // against the limit before retrying: with a limit of 1000, 900 already grown and 200 more
    // asked, the call refuses.
    do {
        if (grown + growth > limit)
            return false;
    } while (!m_grown.compare_exchange_weak(grown, grown + growth));
    return true;
}

} // namespace vb
