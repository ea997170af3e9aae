#include "sqlite/SqliteStatement.h"

#include "FileErrors.h"
#include "sqlite/SqliteOpenHook.h"

#include "HeldFolder.h"
#include "ResourceSource.h"
#include "SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <memory>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {

namespace {

constexpr unsigned kLinkNotFollowedString = 2353; // "der Name bezeichnet eine Verknüpfung; ..."

std::atomic<SqliteBeforeOpenHook> beforeOpenHook{nullptr};

// SQLite's file layer opens, tests and removes its files (the database, its journal, the
// folder it syncs) by name, and resolves every link on the way into a name first. The stores
// open theirs through a copy of that layer whose path calls go through HeldFolder for a path
// inside a held folder, so that no name is resolved again between the plant's open and the
// file's; a store outside the plant's folder holds its own folder while it is open (SqliteOpen).
// Paths outside every held folder (other users of SQLite) take SQLite's own calls unchanged.
constexpr char kVfsName[] = "unix-held";

using OpenCall = int (*)(const char*, int, int);
using AccessCall = int (*)(const char*, int);
using StatCall = int (*)(const char*, struct stat*);
using UnlinkCall = int (*)(const char*);

sqlite3_vfs* systemVfs = nullptr;
sqlite3_vfs heldVfs;
OpenCall systemOpen = nullptr;
AccessCall systemAccess = nullptr;
StatCall systemStat = nullptr;
UnlinkCall systemUnlink = nullptr;

// call(folder descriptor, last name) in the held folder of path; -1 with errno set when the
// folder refuses.
template <typename Call>
int inHeldFolder(const QString& path, Call call)
{
    const HeldFolder::Parent parent = HeldFolder::parentOf(path);
    if (!parent.ok()) {
        errno = parent.error;
        return -1;
    }
    return call(parent.fd, QFile::encodeName(parent.name).constData());
}

int heldOpen(const char* path, int flags, int mode)
{
    const QString name = QFile::decodeName(path);
    if (!HeldFolder::covers(name))
        return systemOpen(path, flags, mode);
    // A link at the name is refused as one on the way is: the journal's too. A store root makes
    // in a user's folder is hers (the held folder's rule for new files), so that her next run
    // goes on with it; SQLite gives its journals the owner of their database.
    return HeldFolder::openFile(name, flags | O_NOFOLLOW, mode_t(mode));
}

int heldAccess(const char* path, int mode)
{
    const QString name = QFile::decodeName(path);
    if (!HeldFolder::covers(name))
        return systemAccess(path, mode);
    return inHeldFolder(name, [mode](int folder, const char* last) {
        return ::faccessat(folder, last, mode, AT_SYMLINK_NOFOLLOW);
    });
}

int heldStat(const char* path, struct stat* st)
{
    const QString name = QFile::decodeName(path);
    if (!HeldFolder::covers(name))
        return systemStat(path, st);
    return inHeldFolder(name, [st](int folder, const char* last) {
        return ::fstatat(folder, last, st, AT_SYMLINK_NOFOLLOW);
    });
}

int heldUnlink(const char* path)
{
    const QString name = QFile::decodeName(path);
    if (!HeldFolder::covers(name))
        return systemUnlink(path);
    return inHeldFolder(name, [](int folder, const char* last) { return ::unlinkat(folder, last, 0); });
}

// A path in a held folder stays as named (absolute, clean): its folders are passed through the
// held one at every open. A link at its end is reported as SQLite's own layer reports one.
int heldFullPathname(sqlite3_vfs*, const char* zName, int nOut, char* zOut)
{
    const QString name = QFile::decodeName(zName);
    if (!HeldFolder::covers(name))
        return systemVfs->xFullPathname(systemVfs, zName, nOut, zOut);
    const QByteArray full = QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(name)));
    if (full.size() >= nOut)
        return SQLITE_CANTOPEN;
    std::memcpy(zOut, full.constData(), size_t(full.size()) + 1);
    struct stat st {};
    if (heldStat(zOut, &st) == 0 && S_ISLNK(st.st_mode))
        return SQLITE_OK_SYMLINK;
    return SQLITE_OK;
}

// The layer's name, registered on first use; null where SQLite's own layer is not the one
// expected (the stores then open as SQLite resolves names).
const char* heldVfsName()
{
    static std::once_flag once;
    static const char* name = nullptr;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        systemOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        systemAccess = reinterpret_cast<AccessCall>(vfs->xGetSystemCall(vfs, "access"));
        systemStat = reinterpret_cast<StatCall>(vfs->xGetSystemCall(vfs, "stat"));
        systemUnlink = reinterpret_cast<UnlinkCall>(vfs->xGetSystemCall(vfs, "unlink"));
        if (!systemOpen || !systemAccess || !systemStat || !systemUnlink)
            return;
        systemVfs = vfs;
        heldVfs = *vfs;
        heldVfs.pNext = nullptr;
        heldVfs.zName = kVfsName;
        heldVfs.xFullPathname = heldFullPathname;
        if (sqlite3_vfs_register(&heldVfs, 0) != SQLITE_OK)
            return;
        // The calls are the unix layers' (shared by all of them); outside held folders they
        // stay SQLite's own.
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(heldOpen));
        vfs->xSetSystemCall(vfs, "access", reinterpret_cast<sqlite3_syscall_ptr>(heldAccess));
        vfs->xSetSystemCall(vfs, "stat", reinterpret_cast<sqlite3_syscall_ptr>(heldStat));
        vfs->xSetSystemCall(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(heldUnlink));
        name = kVfsName;
    });
    return name;
}

// Why a held folder refuses path now (kFolderSwapped, ELOOP, ...), 0 when it does not or path lies in
// none.
int heldFolderRefusal(const QString& path)
{
    if (path.isEmpty() || !HeldFolder::covers(path))
        return 0;
    return HeldFolder::parentOf(path).error;
}

} // namespace

SqliteBeforeOpenHook SetSqliteBeforeOpenHook(SqliteBeforeOpenHook hook)
{
    return beforeOpenHook.exchange(hook);
}

QString SqliteErrorText(sqlite3* db)
{
    if (!db)
        return QStringLiteral("out of memory");
    const int rc = sqlite3_extended_errcode(db);
    const int primary = rc & 0xFF;
    if (rc == SQLITE_READONLY_DBMOVED || primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) {
        const char* file = sqlite3_db_filename(db, "main");
        const int refusal = file ? heldFolderRefusal(QFile::decodeName(file)) : 0;
        if (refusal == kFolderSwapped || refusal == ELOOP)
            return SystemErrorText(refusal);
        const int system = sqlite3_system_errno(db);
        if (system == kFolderSwapped || system == ELOOP)
            return SystemErrorText(system);
    }
    return QString::fromUtf8(sqlite3_errmsg(db));
}

namespace {

// The folder of a store outside every held folder (an absolute EventMemoryFile, the fallback in
// the user's data folder), held for the life of its connection: the file, its journal and every
// later open of the connection go through the folder as it was walked at the open, never through
// its name again. Let go when SQLite closes the connection.
int releaseStoreFolder(unsigned type, void* context, void*, void*)
{
    if (type == SQLITE_TRACE_CLOSE)
        delete static_cast<HeldFolder*>(context);
    return 0;
}

} // namespace

sqlite3* SqliteOpen(const QString& path, int flags, QString& error)
{
    if (const SqliteBeforeOpenHook hook = beforeOpenHook.load())
        hook(path);
    const char* vfs = heldVfsName();
    QString name = path;
    std::unique_ptr<HeldFolder> storeFolder;
    if (vfs && !HeldFolder::covers(path)) {
        name = QDir::cleanPath(QDir::current().absoluteFilePath(path));
        storeFolder = std::make_unique<HeldFolder>(QFileInfo(name).absolutePath());
        if (!storeFolder->isOpen()) {
            error = SystemErrorText(storeFolder->error());
            return nullptr;
        }
    }
    // Refused here with the system's reason rather than SQLite's "unable to open".
    if (const int refusal = vfs ? heldFolderRefusal(name) : 0) {
        error = SystemErrorText(refusal);
        return nullptr;
    }
    sqlite3* db = nullptr;
    const QByteArray encoded = QFile::encodeName(name);
    const int rc = sqlite3_open_v2(encoded.constData(), &db, flags | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW, vfs);
    if (rc != SQLITE_OK) {
        if (db && sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK)
            error = LoadResString(kLinkNotFollowedString);
        else if (const int refusal = heldFolderRefusal(name))
            error = SystemErrorText(refusal);
        else
            error = SqliteErrorText(db);
        sqlite3_close(db);
        return nullptr;
    }
    if (storeFolder) {
        if (sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, releaseStoreFolder, storeFolder.get()) != SQLITE_OK) {
            error = SqliteErrorText(db);
            sqlite3_close(db);
            return nullptr;
        }
        storeFolder.release();
    }
    sqlite3_busy_timeout(db, kSqliteBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    return db;
}

} // namespace nb
