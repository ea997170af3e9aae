#pragma once
#include "RegDocument.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace nb {

// One hive file of one layer, shared by every thread of the process. Reads take the file's
// current contents (re-read when another process or thread replaced it); a change takes an
// exclusive lock on "<file>.lock", re-reads the file, applies the change and writes the file
// through FileWriter (replaced atomically keeping its owner and mode, a link at its name
// followed only when the user's or root's), so that processes writing the same file at once lose
// nothing.
class HiveFile {
public:
    // The one object for this path in this process.
    static std::shared_ptr<HiveFile> at(const QString& path, RegHive hive);
    static void forgetAll();

    // The contents now; an empty document when the file does not exist or cannot be read.
    std::shared_ptr<const RegDocument> snapshot();

    // Applies change to a copy of the current contents under the lock and writes the result
    // when change returns true. Returns ERROR_SUCCESS, or ERROR_ACCESS_DENIED /
    // ERROR_REGISTRY_IO_FAILED when the file or its folder cannot be written.
    long modify(const std::function<bool(RegDocument&)>& change);

    // Whether a write could succeed: the folder exists and is writable, or can be created in the
    // nearest existing folder above it; false when the hive or its lock file is a folder, or when
    // a regular file stands where a folder is needed.
    bool writable() const;
    const QString& path() const { return m_path; }

private:
    HiveFile(const QString& path, RegHive hive) : m_path(path), m_hive(hive) {}

    struct Stamp {
        bool exists = false;
        quint64 dev = 0, ino = 0, size = 0;
        qint64 mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;
    std::shared_ptr<const RegDocument> refreshLocked();
    long writeLocked(const QByteArray& bytes);

    const QString m_path;
    const RegHive m_hive;
    std::mutex m_mutex;      // the cached contents
    std::mutex m_writeMutex; // writers of this process, one at a time (the file lock is per process)
    Stamp m_stamp;
    QByteArray m_bytes;
    std::shared_ptr<const RegDocument> m_doc;
};

} // namespace nb
