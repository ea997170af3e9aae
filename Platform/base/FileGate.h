#pragma once
#include "PlatformApi.h"
#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdint>

namespace nb NB_PLATFORM_API {

// The one way in for a file that a user or a plant names (plant, device and option files,
// pictures, INSTALL.INI, tips, language texts, standard values, recordings): such a file is
// someone else's, and its name may lead anywhere.
//
// The path is resolved by PathWalk: links of the running user and of root are followed, any
// other user's link refuses the file (Unreadable, ELOOP), and so does a link with a second name in
// a folder others may write (Unreadable, kSecondName). The file must be a regular file, judged
// on a descriptor that names it without opening it
// (O_PATH); that very file is then opened through /proc/self/fd, so a device or FIFO swapped in
// at the name meanwhile is never opened (where /proc is missing, the name is opened in the folder walked
// and what it gave is checked again). It is opened read-only, without waiting for a FIFO's writer, without
// becoming the controlling terminal, and, when the caller asks, without following a link at its
// end (a link that was not checked). Nothing under /proc, /sys or /dev is read, whatever link
// leads there: the kernel's files say a size of 0 or 4096 and never end. Reading stops after
// limit + 1 bytes whatever the size says; a file still going at the limit is over it. Readers
// that seek take a GatedFile, which keeps the same bound.
//
// Nothing here throws or shows anything; the result says why a file was refused so that the
// caller can say it in its own words. Safe on any thread.
class FileGate {
public:
    // Far above any real file of the system (the demonstration's largest is a few KB), far below
    // what would exhaust memory when read whole.
    static constexpr int64_t defaultLimit = int64_t(16) * 1024 * 1024;

    enum class Refusal {
        None,
        Missing,     // no such file (or a file stands where a folder should)
        Unreadable,  // the open or a read failed: error() says why (EACCES, ELOOP, EIO, ...)
        NotRegular,  // a FIFO, device or socket; a folder is Unreadable with EISDIR
        TooLarge,    // larger than the limit, by its size or by what it gave
        SystemFiles, // under /proc, /sys or /dev, or on the kernel's own file systems
        Empty,       // read whole and it holds nothing; the bytes are valid (empty)
    };

    enum Flag : unsigned {
        NoFlags = 0,
        NoFollow = 1, // refuse a link at the end of the path (Unreadable, ELOOP)
    };

    // What fstat said of the descriptor that was read: lets a cache tell a changed file.
    struct Stamp {
        int64_t mtimeNs = -1;
        int64_t size = -1;
        // Changed by every write, also one that puts the modification time back.
        int64_t ctimeNs = -1;
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };

    // An open regular file that passed the gate; reads never go past the limit + 1 bytes.
    class File {
    public:
        File() = default;
        File(File&& other) noexcept;
        File& operator=(File&& other) noexcept;
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        ~File();

        bool isOpen() const { return m_fd >= 0; }
        // The descriptor that was judged (read-only), for mapping parts of it; -1 when not open.
        // It stays this File's.
        int fd() const { return m_fd; }
        Refusal refusal() const { return m_refusal; }
        int error() const { return m_error; }
        // The link that refused the path (ELOOP, kSecondName), as walked; empty otherwise.
        const QString& link() const { return m_link; }
        const Stamp& stamp() const { return m_stamp; }
        int64_t limit() const { return m_limit; }
        // Bytes read so far.
        int64_t bytesRead() const { return m_read; }
        // Whether the file went on past the limit (what was read stops at it).
        bool overLimit() const { return m_overLimit; }

        // Reads up to size bytes, never past the limit: 0 at the end or at the limit (then
        // overLimit() tells it), -1 on an error (error() then says which).
        int64_t read(char* buffer, int64_t size);
        // The same at an offset, for readers that seek; read() goes on where it stopped. Bytes
        // read counts the furthest byte read.
        int64_t readAt(int64_t offset, char* buffer, int64_t size);
        // The size the file has now, which may differ from the stamp's; -1 when not open.
        int64_t sizeNow() const;
        void close();

    private:
        friend class FileGate;
        int m_fd = -1;
        Refusal m_refusal = Refusal::None;
        int m_error = 0;
        QString m_link;
        Stamp m_stamp;
        int64_t m_limit = defaultLimit;
        int64_t m_read = 0;
        bool m_overLimit = false;
    };

    struct Contents {
        Refusal refusal = Refusal::None;
        int error = 0;
        QString link; // the link that refused the path (ELOOP, kSecondName), as walked
        Stamp stamp;
        QByteArray bytes; // the whole file, when it passed (empty when Empty)
        // Read whole; an empty file is a file too.
        bool readable() const { return refusal == Refusal::None || refusal == Refusal::Empty; }
    };

    // Opens the file when it passes; otherwise a closed File whose refusal() says why.
    static File open(const QString& path, int64_t limit = defaultLimit, unsigned flags = NoFlags);
    // Reads the whole file when it passes and holds at most limit bytes.
    static Contents read(const QString& path, int64_t limit = defaultLimit, unsigned flags = NoFlags);
    // Reads it through to the end without keeping it: whether it passes, how large it is.
    static Contents check(const QString& path, int64_t limit = defaultLimit, unsigned flags = NoFlags);
    // Whether an absolute path lies under /proc, /sys or /dev (judged as written).
    static bool isSystemPath(const QString& absolutePath);
    // Whether an open descriptor lies on the kernel's own file systems (proc, sysfs, debugfs...).
    static bool onKernelFileSystem(int fd);

    // Whether the name leads to no file at all: missing, or a folder.
    static bool namesNoFile(Refusal refusal, int error)
    {
        return refusal == Refusal::Missing || (refusal == Refusal::Unreadable && error == EISDIR);
    }
    // The system error number that stands for a refusal, for callers that report errno values.
    static int errnoOf(Refusal refusal, int error);
    // A short, English reason for logs ("not a regular file", "Permission denied").
    static QString describe(Refusal refusal, int error);
};

} // namespace nb
