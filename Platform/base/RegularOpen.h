#pragma once
#include "FileWriter.h"

#include <QByteArray>

#include <sys/stat.h>

namespace nb {

// Opening only the regular file that was judged. The entry is first taken without opening it
// (O_PATH, never followed), judged on that descriptor, and only then opened for reading or
// writing through it (the kernel's /proc/self/fd): a FIFO or device swapped in at the name is
// never opened, so no peer waiting on one is woken and no device runs its open. Without the
// kernel's /proc the name is opened again, non-blocking, and checked to be the file taken.

// Takes the entry name in folder as it stands: an O_PATH descriptor and its fstat in *st, or -1
// with errno ELOOP (a link), EISDIR (a folder, unless folderToo), kNotRegularFile (FIFO, device,
// socket), ENOENT, or EAGAIN when judged is given and the entry is another file than that one.
int takeEntry(int folder, const char* name, struct stat* st, const struct stat* judged = nullptr,
              bool folderToo = false);

// Opens the file taken (taken, with its fstat st, from folder/name) with flags (access mode and
// status flags; O_CLOEXEC and O_NOCTTY are added, O_CREAT, O_EXCL and O_NOFOLLOW dropped). The
// descriptor, or -1 with errno set (EACCES, ETXTBSY, ... as open answers; EAGAIN when another
// file stands at the name where the file cannot be reopened through the system's own /proc).
int openTaken(int taken, int folder, const char* name, const struct stat& st, int flags);

// /proc/self/fd of the calling process (O_PATH), where /proc is the kernel's own file system; -1
// otherwise. The caller closes it. Opened anew each time: a descriptor kept across a fork would
// name the parent's descriptors.
int processFds();

// The test seam of FileWriter::setStepHookForTests: 0, or the errno the step is to fail with.
int atWriterStep(FileWriter::Step step, int folder, const QByteArray& name);

} // namespace nb
