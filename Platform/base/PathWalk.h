#pragma once
#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace nb {

// The one way a path is resolved for the gate, the writer and the held folders: one name at a
// time from a descriptor, never as text handed to the system.
//
// The walk starts at the innermost HeldFolder whose path holds the path (as named, lexically),
// else at / (a relative path is made absolute from the current folder first). One rule for every
// link, on the way and at the last name: a link owned by the running user (effective uid) or by
// root is followed, its target resolved from the folder that holds the link (a relative target
// and its ".." as the system resolves them); a link of any other owner refuses the path (ELOOP),
// and so do more than 40 links. A held folder that no longer stands at its name refuses the path
// (kFolderSwapped).
//
// Safe on any thread.
class PathWalk {
public:
    struct Options {
        // Missing folders on the way are made (0777 & ~umask).
        bool makeFolders = false;
        // A trusted link at the last name is followed; otherwise the last name is the link.
        bool followLast = true;
    };

    // Where a path leads: the open folder that holds its last name, and that name.
    struct Place {
        int folder = -1;  // O_PATH | O_DIRECTORY, owned; -1 when error is set
        QByteArray name;  // the last name in folder (never ".", ".." or empty)
        int error = 0;    // errno when the path leads nowhere (ELOOP, kFolderSwapped, ENOENT, ...)
        QString link;     // another user's link that refused the path, as walked (for messages)
        bool exists = false; // whether name stands in folder; st is its lstat then
        bool viaLink = false; // the last name was reached through a link at the end of the path
        struct stat st {};

        Place() = default;
        Place(Place&& other) noexcept;
        Place& operator=(Place&& other) noexcept;
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place();
        bool ok() const { return folder >= 0; }
        // Hands the folder descriptor over (the caller closes it).
        int releaseFolder();
    };

    static Place locate(const QString& path, const Options& options);
    static Place locate(const QString& path) { return locate(path, Options()); }

    // The path made absolute from the current folder and cleaned as text, as the walk and the
    // held folders compare paths; empty for an empty path.
    static QString absoluteClean(const QString& path);

    // Whether a link of owner may be followed: the running user's or root's.
    static bool mayFollow(uid_t owner);

    // The most links followed for one path, as the system counts them.
    static constexpr int maxLinks = 40;
};

} // namespace nb
