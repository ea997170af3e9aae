#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

namespace nb {

// Whether a file may decide who may do what ("AutoLogin", the user file): only when the running
// user cannot change it, the rule sshd and sudo apply to their own files.
//
// The path is judged as it is named, one entry at a time from "/": every folder on the way must
// be owned by a trusted user and writable by nobody else (a folder others may write is accepted
// only with the sticky bit, where an entry can be replaced only by its owner, whose trust is
// checked with the entry; a second name of a file or link, which anyone may have made there, is
// refused in such a folder). A symbolic link on the way must belong to a trusted user too, and the
// path it leads to is judged the same way. The file itself must be a regular file, owned by a
// trusted user and writable by nobody else; nothing under /proc, /sys or /dev passes (root owns
// those files, but their text is anyone's). The file is opened without following a link, without
// waiting on a FIFO and without becoming a terminal, and that descriptor is checked and read: a
// file swapped after the check is never the one read.
//
// Trusted users: root; the running user too when that is root or when it owns the program
// itself (a build or a private copy: whoever can replace the program decides everything anyway).
//
// Code that runs as the user (drivers, languages) is not subject to this rule.
class TrustRule {
public:
    struct Status {
        unsigned owner = 0;
        unsigned mode = 0; // st_mode: type and permission bits
    };
    // What the rule sees of an entry: given its path (as walked, links not resolved) and its real
    // status, the status to judge. Tests make a folder another user's this way.
    using StatFunction = std::function<Status(const QString& path, const Status& real)>;

    // Why a file was not read.
    enum class Refusal {
        None,
        Missing,     // an entry of the path does not exist, or a file stands where a folder should
        Unreadable,  // the path cannot be walked or the file opened (error())
        NotRegular,  // a FIFO, device, socket; a folder is Unreadable with EISDIR
        SystemFiles, // under /proc, /sys or /dev
        Owner,       // an entry belongs to an untrusted user
        Writable,    // an entry can be written by other users
        TooLarge,    // larger than the reader accepts
    };

    struct Contents {
        Refusal refusal = Refusal::None;
        int error = 0;      // errno, for Unreadable
        QString why;        // for the log ("/home/a/x belongs to user 1000, not to root")
        QByteArray bytes;   // the file, when refusal is None
        bool ok() const { return refusal == Refusal::None; }
    };

    // Reads the file when it passes and holds at most maxSize bytes.
    static Contents read(const QString& file, qint64 maxSize);

    // Empty when the file passes; otherwise why not, for the log.
    static QString whyUntrusted(const QString& file);
    static bool isTrusted(const QString& file) { return whyUntrusted(file).isEmpty(); }

    // Whether the running user owns the program (a build or a private copy): only then may the
    // user's own choices (a registry folder from the environment, a user file in their own
    // folder) decide who may do what.
    static bool runningUserOwnsProgram();

    // Replaces the running user, the program's owner and what the rule sees of each entry while
    // it lives. Tests run as root, where every root-owned file passes.
    class ScopedOverride {
    public:
        ScopedOverride(unsigned runningUser, unsigned programOwner, StatFunction stat = {});
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;
    };
};

} // namespace nb
