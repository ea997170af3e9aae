#pragma once
#include "PlatformApi.h"

namespace nb NB_PLATFORM_API {

// Whose a file or folder is that the program has just made. In a folder of another user it belongs
// to that user as the folder does: root gives it the folder's owner and group (as a replaced file
// keeps its owner), so that the folder's owner goes on writing it after root's run; a user who is
// not root gives it the folder's group where that group is one of the user's own, and otherwise
// leaves it. In a folder of the running user or of root nothing changes.

// For the new entry open as made (any descriptor, O_PATH too) in the folder descriptor folder.
// False only when a change that was due failed (the errno is set).
bool giveToFolderOwner(int made, int folder);

// The same for the entry name in folder that the caller has just made (mkdirat): the name is not
// followed, and only a folder, or a regular file with one name, of the running user is changed.
bool giveToFolderOwnerAt(int folder, const char* name);

} // namespace nb
