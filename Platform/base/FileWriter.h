#pragma once
#include "FileGate.h"
#include "FileWriteResult.h"

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

namespace nb {

// The one way out for every file the program writes (plant and option files, registry hives,
// recordings and their temporary files, the load-message file, standard values, the user list,
// exports, pictures, the stores' side files). The counterpart of FileGate, with one rule set:
//
// - The name: a link at the end of the path is followed only when the link belongs to the
//   running user or to root; any other link refuses the write (ELOOP) and changes nothing. A
//   followed link whose target does not exist yet is written at its target, never replaced by a
//   plain file.
// - Owner, group, mode: a replaced file keeps its owner, group and permission bits, never
//   set-uid, set-gid or sticky (& 0777). Where the new file cannot be given the old owner and
//   group or extended attributes, or the file has more than one link, the file is written in
//   place instead. A new file gets newMode & ~umask (0666 unless the caller asks for less).
// - Nothing cut: a replacement is written beside the file, synced and renamed over it. In place
//   means: the new length is reserved first (posix_fallocate), then written, then cut to its
//   length and synced; a failure leaves the old bytes. A rename that is refused (EPERM, EACCES,
//   EBUSY, EXDEV) falls back to the in-place write.
//   A file the folder takes no new file beside (EACCES, EPERM, EROFS, no room) is written in
//   place too. Only regular files are written: a FIFO, device or socket at the name is refused
//   (EPERM) without waiting, a folder with EISDIR.
// - Readable afterwards: contents larger than the reader's limit are refused (EFBIG) and the
//   file stays as it was.
// - Folders: a path inside a HeldFolder is opened relative to the descriptor held, each folder
//   on the way without following links; a held folder that no longer stands at its name refuses
//   the write (ESTALE).
//
// Nothing here throws or shows anything; the result carries the errno, which SystemErrorText
// words for the message. Safe on any thread.
class FileWriter {
public:
    struct Options {
        // What the file's reader accepts; larger contents are refused with EFBIG.
        int64_t readerLimit = FileGate::defaultLimit;
        // The mode a new file is made with, before the umask (0600 for files only the owner
        // may read); an existing file keeps its own bits (& 0777), narrowed by this mask's
        // complement when privateFile is set.
        mode_t newMode = 0666;
        // Only the owner may read the file afterwards, also one an earlier run left readable.
        bool privateFile = false;
        // Missing folders on the way are made (0777 & ~umask); inside a held folder, none through a
        // link (HeldFolder::parentOf).
        bool makeFolders = false;
        // A reader may hold the file mapped (recordings): it is never rewritten in place, which
        // could cut the reader's view short; where it cannot be replaced the write fails.
        bool mapped = false;
    };

    // Replaces the whole contents of path with bytes under the rules above.
    static FileWriteResult replace(const QString& path, const QByteArray& bytes, const Options& options);
    static FileWriteResult replace(const QString& path, const QByteArray& bytes)
    {
        return replace(path, bytes, Options());
    }

    // The same for contents too large to pass through memory (recordings, exports): fill gets a
    // fresh, empty regular file made by the writer under the rules above, open for reading and
    // writing, and writes the contents through it (write, pwrite, ftruncate, posix_fallocate,
    // mmap); it answers 0, or an errno that abandons the write and leaves the file as it was.
    // Owner, mode, in-place and rename steps follow as for replace. When kept is given it
    // receives a read-write descriptor of the file that stands at path afterwards (the caller
    // closes it), -1 when the write failed.
    using Fill = std::function<int(int fd)>;
    static FileWriteResult replaceWith(const QString& path, const Fill& fill, const Options& options,
                                       int* kept = nullptr);

    // For files written piece by piece (recordings, alarm days, lock files): opens path for
    // reading and writing under the same name and folder rules. openFlags may add O_CREAT,
    // O_EXCL, O_APPEND; O_TRUNC is refused (EINVAL): a file is cut only after its new bytes
    // are known to fit. A new file gets options.newMode & ~umask. The descriptor (close-on-exec,
    // no controlling terminal) or -1 with the errno in *error.
    static int openForUpdate(const QString& path, int openFlags, const Options& options, int* error);

    // Whether a link at path may be followed by a writer: owned by the running user or root.
    // True when path is no link.
    static bool mayFollowLink(const QString& path);
};

} // namespace nb
