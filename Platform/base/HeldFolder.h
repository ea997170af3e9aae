#pragma once
#include "PlatformApi.h"
#include <QString>

#include <memory>

#include <sys/types.h>

namespace nb NB_PLATFORM_API {

// A folder held open from the moment a plant is opened. Every file of the plant that is written
// or opened later (the plant file itself, the stores, the protocol, alarms, recordings beside the
// plant) is reached from the descriptor held through PathWalk, so that a folder swapped after the
// open leads nowhere else; links on the way follow the walk's one rule (the running user's and
// root's are followed). A folder that no longer stands at its name (device and inode) refuses
// every open with kFolderSwapped (FileErrors.h). The folder itself is opened through the walk too:
// one reached through another user's link is not held (ELOOP).
//
// While a HeldFolder lives it is registered: FileWriter and the stores resolve any path inside
// its path (as named, name by name, a ".." a name like any other: PathWalk::absolutePath) through
// it, without their callers passing it on; a ".." after the held part is resolved from the held
// descriptor, as the system resolves it. Holders may
// nest or repeat; the innermost registered folder of a path is taken. Safe on any thread;
// construction and destruction on the thread that owns the plant.
class HeldFolder {
public:
    explicit HeldFolder(const QString& folderPath);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool isOpen() const;
    // Why the folder could not be held (an errno value), 0 when held.
    int error() const;
    // The link of another user that kept the folder from being held (ELOOP), as walked; empty
    // otherwise.
    QString link() const;
    // The folder as named when it was held (PathWalk::absolutePath).
    QString path() const;
    // Whether the folder at path() is still the one held.
    bool stillInPlace() const;

    // An open folder and the last name of a path in it.
    struct Parent {
        int fd = -1;      // O_PATH | O_DIRECTORY, owned by this object; -1 on failure
        QString name;     // the last component
        int error = 0;    // errno when fd is -1 (ELOOP a refused link, kFolderSwapped a swapped folder)
        Parent() = default;
        Parent(Parent&& other) noexcept;
        Parent& operator=(Parent&& other) noexcept;
        Parent(const Parent&) = delete;
        Parent& operator=(const Parent&) = delete;
        ~Parent();
        bool ok() const { return fd >= 0; }
    };

    // The folder that holds path, opened through PathWalk (from the innermost registered
    // HeldFolder when path lies inside one; missing folders made when makeFolders asks). The last
    // name is not followed.
    static Parent parentOf(const QString& path, bool makeFolders = false);

    // For PathWalk: a copy of the descriptor of the innermost registered folder at or above
    // folder (PathWalk::absolutePath), with its path; -1 and *error 0 when none holds it, -1 and *error
    // set when the copy fails (EMFILE) or the folder no longer stands at its name.
    static int innermostDescriptor(const QString& folder, QString* heldPath, int* error);

    // Whether path (PathWalk::absolutePath) lies inside a registered HeldFolder, or is one.
    static bool covers(const QString& path);

    // open(2) of path through PathWalk: flags and mode as for open (O_CLOEXEC is always added;
    // with O_NOFOLLOW a link at the last name is refused, without it the walk's rule applies). A registered folder itself is opened
    // through its own descriptor. Only a regular file is opened (a folder too when read only):
    // a FIFO, device or socket is refused (kNotRegularFile) without being opened; a new file is
    // made only where nothing stands and belongs to the folder's owner as the folder does
    // (NewEntryOwner.h). The descriptor, or -1 with errno set.
    static int openFile(const QString& path, int flags, mode_t mode = 0);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace nb
