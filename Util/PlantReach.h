#pragma once
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace nb {

// A plant file is its owner's instructions. Run by someone else (root on a user's plant), it
// reaches no further than its owner could: a folder it names outside its own folder is written,
// made or cleaned only where the owner of the plant file may write too. (What the program makes
// in another user's folder is hers: the writer's rule, NewEntryOwner.h.)
//
// Permissions are judged by the owner, group and mode bits of the folders as the walk
// (PathWalk) reaches them, against the owner's uid and her groups from the user database;
// access control lists are not read. Safe on any thread.
class PlantReach {
public:
    static constexpr uid_t noOwner = uid_t(-1);

    // The owner of the plant file the walk reaches at plantFile (its trusted links followed);
    // noOwner when it cannot be reached.
    static uid_t ownerOf(const QString& plantFile);

    // Whether user may make and remove entries in the open folder: write and search by its mode
    // bits, and search on every folder above it up to the root. Root may everywhere.
    static bool mayWriteIn(uid_t user, int folderFd);
    // The same for the folder a path names, as the walk reaches it; a folder still to be made
    // counts as the nearest folder on its way that stands (where it would be made). False where
    // the walk refuses the path.
    static bool mayWriteIn(uid_t user, const QString& folder);
    // Whether user may remove the entry st from the open folder: the folder's rule above, and
    // in a sticky folder only her own entries or those of her own folder.
    static bool mayRemove(uid_t user, int folderFd, const struct stat& entry);

    // Whether the running user may write, make or clean in folder for the plant: always on a
    // plant of her own; on another owner's only where that owner may write too.
    static bool plantMayWriteIn(const QString& plantFile, const QString& folder);

    // The name of a user for messages: the login name, else the number.
    static QString userName(uid_t user);
};

} // namespace nb
