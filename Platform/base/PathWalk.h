#pragma once
#include "PlatformApi.h"
#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace nb NB_PLATFORM_API {

// The one way a path is resolved for the gate, the writer and the held folders: one name at a
// time from a descriptor, never as text handed to the system.
//
// The walk starts at the innermost HeldFolder whose path holds the path (as named: name by name,
// a ".." a name like any other), else at / (a relative path is made absolute from the current
// folder first). A ".." is resolved where the walk stands, as the system resolves it: after a
// link, in the folder the link led to. One rule for every link, on the way and at the last name:
// the link is opened itself (O_PATH | O_NOFOLLOW), and its owner, its names and its target are
// taken from that one descriptor, never from its name again. A link owned by the running user
// (effective uid) or by root is followed, its target resolved from the folder that holds the
// link; a link of any other owner refuses the path (ELOOP), and so do more than 40 links. A link
// with a second name (a hard link of a symbolic link) is followed only where no user but the
// running user and root may add a name to the folder holding it (keptFromOthers); elsewhere it
// refuses the path (kSecondName). A held folder that no longer stands at its name refuses the
// path (kFolderSwapped).
//
// Safe on any thread.
class PathWalk {
public:
    struct Options {
        // Missing folders on the way are made (0777 & ~umask).
        bool makeFolders = false;
        // A trusted link at the last name is followed; otherwise the last name is the link.
        bool followLast = true;
        // A path that ends in a folder after "..", "." or a link's target of "/" names that
        // folder: the place is the folder with the name "." (otherwise EISDIR).
        bool folderAtEnd = false;
    };

    // Where a path leads: the open folder that holds its last name, and that name.
    struct Place {
        int folder = -1;  // O_PATH | O_DIRECTORY, owned; -1 when error is set
        QByteArray name;  // the last name in folder (never ".." or empty; "." only with folderAtEnd)
        int error = 0;    // errno when the path leads nowhere (ELOOP, kFolderSwapped, ENOENT, ...)
        QString link;     // the link that refused the path (ELOOP, kSecondName), as walked (for messages)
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

    // The path made absolute from the current folder, without empty names, "." and a closing
    // "/", as the walk and the held folders compare paths; every ".." is kept (after a link it
    // means another folder than the text before it). Empty for an empty path.
    static QString absolutePath(const QString& path);

    // Whether a link of owner may be followed: the running user's or root's.
    static bool mayFollow(uid_t owner);

    // Whether no user but the running user and root may add a name to folder (an open
    // descriptor): a second name of a file or link there was made by one of them. (The owner of
    // the file proves nothing: the second name of root's own file is the attack.) The writer's
    // rule for a file with a second name and the walk's for a link with one.
    static bool keptFromOthers(int folder);

    // For tests: called with the folder and the name of each link the walk has opened, before the
    // link is judged and followed. Set while nothing walks; null (the default) calls nothing.
    using LinkOpened = void (*)(int folder, const QByteArray& name, void* context);
    static void setLinkOpened(LinkOpened hook, void* context);

    // The most links followed for one path, as the system counts them.
    static constexpr int maxLinks = 40;
};

} // namespace nb
