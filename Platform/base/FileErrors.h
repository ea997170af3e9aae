#pragma once
#include "PlatformApi.h"
#include <cerrno>

namespace nb NB_PLATFORM_API {

// Reasons of the program's own for refusing a file, as errno values that no file call gives for
// anything else, so that SystemErrorText words each one apart.

// A FIFO, device, socket or a file of the kernel's own file systems where a regular file is read
// or written.
constexpr int kNotRegularFile = EMEDIUMTYPE;

// A held folder (HeldFolder) no longer stands at its name: the folder there is another one.
constexpr int kFolderSwapped = ENOTRECOVERABLE;

// A second name of a file or link (a hard link) in a folder where other users may add names: it
// may be anyone's way to a file they could not name otherwise.
constexpr int kSecondName = ENOTUNIQ;

} // namespace nb
