// A disk that fills up, for the desktop tests of the program: loaded into
// the program with LD_PRELOAD, this library makes itself SQLite's default
// file layer, passing everything to the real one except writes that would
// need more space than is left. The program has no way to ask for it; only
// a test that preloads it gets it.
//
// The space left is the number in the file named by VB_DISK_SPACE_FILE,
// read at every write that grows a file. Growth beyond it is refused with
// SQLITE_FULL, as a full file system would refuse it; writes within a file's
// present size cost nothing. Whenever the number in the file changes, what
// was used so far is forgotten: writing "0" fills the disk, writing a large
// number frees it. Without the variable the library changes nothing.
#include <sqlite3.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;
// Plain data only: the constructor below may run before the initialisers
// of this file's objects, which would undo what it set.
const char *g_controlPath = nullptr;

std::mutex g_mutex;
long long g_space = -1; // the number last read; -1: none yet
struct timespec g_changed = {};
long long g_used = 0;

// Space left now, from the control file; a missing or unreadable file
// leaves space unlimited.
long long spaceLeft() {
    struct stat info {};
    if (::stat(g_controlPath, &info) != 0)
        return -1;
    if (info.st_mtim.tv_sec != g_changed.tv_sec || info.st_mtim.tv_nsec != g_changed.tv_nsec ||
        g_space < 0) {
        long long value = -1;
        if (FILE *file = std::fopen(g_controlPath, "r")) {
            if (std::fscanf(file, "%lld", &value) != 1)
                value = -1;
            std::fclose(file);
        }
        if (value != g_space)
            g_used = 0;
        g_space = value;
        g_changed = info.st_mtim;
    }
    return g_space < 0 ? -1 : g_space - g_used;
}

struct File {
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *realOf(sqlite3_file *file) {
    return reinterpret_cast<File *>(file)->real;
}

int fileClose(sqlite3_file *file) {
    sqlite3_file *real = realOf(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}
int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file *real = realOf(file);
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK)
        size = 0;
    const sqlite3_int64 growth = offset + amount > size ? offset + amount - size : 0;
    if (growth > 0) {
        const std::lock_guard<std::mutex> lock(g_mutex);
        const long long left = spaceLeft();
        if (left >= 0 && growth > left)
            return SQLITE_FULL;
        if (left >= 0)
            g_used += growth;
    }
    return real->pMethods->xWrite(real, buffer, amount, offset);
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

// Version 3 methods; a real file of an older version gets its own version
// back, so SQLite never calls what the real one lacks.
const sqlite3_io_methods g_methods[4] = {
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

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
    auto *wrapper = reinterpret_cast<File *>(file);
    wrapper->real = reinterpret_cast<sqlite3_file *>(wrapper + 1);
    wrapper->base.pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, wrapper->real, flags, outFlags);
    if (wrapper->real->pMethods) {
        const int version = wrapper->real->pMethods->iVersion;
        wrapper->base.pMethods = &g_methods[version < 1 ? 1 : version > 3 ? 3 : version];
    }
    return rc;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir) {
    return g_real->xDelete(g_real, name, syncDir);
}
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
    return g_real->xFullPathname(g_real, name, size, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *name) {
    return g_real->xDlOpen(g_real, name);
}
void vfsDlError(sqlite3_vfs *, int size, char *out) {
    g_real->xDlError(g_real, size, out);
}
void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void) {
    return g_real->xDlSym(g_real, handle, symbol);
}
void vfsDlClose(sqlite3_vfs *, void *handle) {
    g_real->xDlClose(g_real, handle);
}
int vfsRandomness(sqlite3_vfs *, int size, char *out) {
    return g_real->xRandomness(g_real, size, out);
}
int vfsSleep(sqlite3_vfs *, int microseconds) {
    return g_real->xSleep(g_real, microseconds);
}
int vfsCurrentTime(sqlite3_vfs *, double *out) {
    return g_real->xCurrentTime(g_real, out);
}
int vfsGetLastError(sqlite3_vfs *, int size, char *out) {
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

__attribute__((constructor)) void installFullDiskVfs() {
    const char *control = std::getenv("VB_DISK_SPACE_FILE");
    if (!control || !*control)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real || g_real->iVersion < 2)
        return;
    g_controlPath = control;
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "vb_full_disk";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    if (sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK)
        std::fprintf(stderr, "full_disk_vfs: writes limited by %s\n", control);
}

} // namespace
