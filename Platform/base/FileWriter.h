#pragma once
#include "PlatformApi.h"
#include "FileGate.h"
#include "FileWriteResult.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include <sys/types.h>

namespace nb NB_PLATFORM_API {

// The one way out for every file the program writes (plant and option files, registry hives,
// recordings and their temporary files, the load-message file, standard values, the user list,
// exports, pictures, the stores' side files). The counterpart of FileGate, with one rule set:
//
// - The name: the path is resolved by PathWalk, from the held folder when it lies inside one.
//   A link of the running user or of root is followed (on the way and at the name, its target
//   resolved from the folder holding it); any other link refuses the write (ELOOP) and changes
//   nothing. A followed link whose target does not exist yet is written at its target, never
//   replaced by a plain file. A held folder that no longer stands at its name refuses the write
//   (kFolderSwapped, FileErrors.h).
// - Only regular files: a FIFO, device or socket at the name is refused without being opened,
//   and so is a file of the kernel's own file systems (kNotRegularFile, the gate's errno for the
//   same refusal); a folder with EISDIR.
// - Only the regular file judged: the entry at the name is taken without being opened (O_PATH),
//   checked to be the file the look judged and opened through that descriptor; a FIFO or device
//   swapped in meanwhile is never opened (where the kernel's /proc is missing, the name is opened
//   non-blocking and the file checked to be the one taken). A copy takes the name by trading places with what stands
//   there, and whatever came out is put back unless it is the file judged: a rename never replaces
//   a FIFO, device or another file put there meanwhile.
// - A file with more than one name is written (in place, so that every name sees the contents)
//   only where no user but the writer and root may write the folder that names it; elsewhere it
//   is refused (kSecondName).
// - Owner, group, mode: a replaced file keeps its owner, group and permission bits, never
//   set-uid, set-gid or sticky (& 0777). Where the new file cannot be given the old owner and
//   group or extended attributes, the file is written in place instead. A new file gets
//   newMode & ~umask (0666 unless the caller asks for less). A private file, and one a reader
//   maps, is never left to another owner: theirs is replaced by a file of the writer's own. A
//   new file in a folder of another user is that user's as the folder is (root gives owner and
//   group, another user the folder's group where it is one of theirs; NewEntryOwner.h), except a
//   private file and one a reader maps, which stay the writer's own.
// - Nothing cut: a replacement is written as a nameless file in the folder (O_TMPFILE; where the
//   file system makes none, a hidden named copy held while it is written), synced, checked to
//   replace the very file that was judged (device and inode; otherwise looked at again), put in
//   its place and the folder synced. A save killed half-way leaves no copy behind; named copies
//   an earlier save left (the running user's own, held by no save) are removed at the next save
//   of that name. A failed sync of the folder is answered with its errno although the new
//   contents already stand at the name: they may not outlast a crash of the system.
// - In place is only for an owner or group that cannot be given, a folder that takes no new file
//   beside (EACCES, EPERM, EROFS) and a refused rename (EPERM, EACCES, EBUSY, EXDEV). No room
//   (ENOSPC, EDQUOT) is answered as it is, and the file stays as it was. In place means: the new
//   contents are made first (from memory, or in a temporary file); before a byte changes, the
//   bytes past the old end are reserved (fallocate), and where overwriting takes new blocks
//   (copy-on-write file systems such as btrfs, reflinked blocks on XFS, any file system not known
//   to overwrite where the bytes lie) the free room the system counts must hold the bytes
//   overwritten, else ENOSPC and the file stays as it was; then the bytes are copied, the file
//   cut to its length and synced. What in place cannot promise: readers see the file while it is
//   written, and the room is counted once before the first byte: where another writer takes it
//   meanwhile, or a quota (not counted) ends the write, the error is answered with old and new
//   bytes mixed in the file.
// - Readable afterwards: contents larger than the reader's limit are refused (EFBIG) and the
//   file stays as it was.
//
// Nothing here throws or shows anything; the result carries the errno (and the refused link),
// which SystemErrorText words for the message. Safe on any thread.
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
        // Only the owner may write the file afterwards (files others trust, such as the user
        // list): group and other write bits are taken from the file written, also from one an
        // earlier run or another program left writable; who may read it stays as it was.
        bool ownerOnlyWritable = false;
        // Missing folders on the way are made (0777 & ~umask).
        bool makeFolders = false;
        // A reader may hold the file mapped (recordings): it is never rewritten in place, which
        // could cut the reader's view short, nor left to another owner, who could cut it; where
        // it cannot be replaced the write fails.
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
    // Owner, mode, in-place and rename steps follow as for replace; the in-place write copies
    // from the filled copy (or one unnamed in the temporary folder where the folder takes none),
    // never through memory. When kept is given it receives a read-write
    // descriptor of the file that stands at path afterwards (write-only where the writer may
    // write the old file in place but not read it; the caller closes it), -1 when the write
    // failed.
    using Fill = std::function<int(int fd)>;
    static FileWriteResult replaceWith(const QString& path, const Fill& fill, const Options& options,
                                       int* kept = nullptr);

    // For files written piece by piece (recordings, alarm days, lock files): opens path for
    // reading and writing under the same name and folder rules. openFlags may add O_CREAT,
    // O_EXCL, O_APPEND; O_TRUNC is refused (EINVAL): a file is cut only after its new bytes
    // are known to fit. A new file gets options.newMode & ~umask. The descriptor (close-on-exec,
    // no controlling terminal) or -1 with the errno in *error, and in *link (when given) the
    // link of another user that refused the path (empty for any other reason).
    static int openForUpdate(const QString& path, int openFlags, const Options& options, int* error,
                             QString* link = nullptr);

    // The steps of a write at which a test may change the folder, exactly there, or make the
    // step fail. The hook gets the folder descriptor and the name written; it answers 0, or an
    // errno the step then fails with as if the system had answered it.
    enum class Step {
        Open,         // the name has been looked at and judged; it is opened next (the writer's
                      // opens and HeldFolder::openFile)
        Read,         // a Rewrite holds the old file; its caller reads the old bytes next
        Write,        // the new contents are written next (replace, replaceWith, Rewrite::replace)
        NamelessCopy, // the copy is made as a nameless file next (an errno: as if the file system
                      // made none)
        Rename,       // the copy takes the name next (the old file was found still standing there)
        SyncFolder,   // the folder is synced next, the copy at the name (an errno: as if the sync
                      // answered it)
    };
    using StepHook = std::function<int(Step step, int folder, const QByteArray& name)>;
    // Sets the hook for every thread; an empty one removes it. Tests only.
    static void setStepHookForTests(StepHook hook);

    // A file opened once for a rewrite that starts from its old contents (the INI writer): the
    // old bytes are read from the very file the rewrite then replaces, judged under the rules
    // above. replace() answers EAGAIN, and changes nothing, when another file stands at the name
    // by then (the caller starts again from a new Rewrite). Not shared between threads.
    class Rewrite {
    public:
        Rewrite(const QString& path, const Options& options);
        ~Rewrite();
        Rewrite(const Rewrite&) = delete;
        Rewrite& operator=(const Rewrite&) = delete;

        // Why the file cannot be written (an errno value), 0 when it can.
        int error() const;
        // The link of another user that refused the path, as walked; empty for any other reason.
        QString link() const;
        // Whether a file stands at the name; when not, replace() makes it.
        bool exists() const;
        // The old file, for reading its bytes (pread); -1 when there is none or it may not be read.
        int fd() const;
        // Replaces the contents once.
        FileWriteResult replace(const QByteArray& bytes);

    private:
        struct Data;
        std::unique_ptr<Data> d;
    };
};

} // namespace nb
