#pragma once
#include <QString>

#include <memory>

#include <sys/types.h>

namespace nb {

// A folder held open from the moment a plant is opened. Every file of the plant that is written
// or opened later (the plant file itself, the stores, the protocol, alarms, recordings beside the
// plant) is opened relative to the descriptor held, each folder on the way without following
// links, so that a folder swapped for a link after the open leads nowhere else. A folder that no
// longer stands at its name (device and inode) refuses every open with ESTALE.
//
// While a HeldFolder lives it is registered: FileWriter and the stores resolve any path inside
// its path (as named, lexically) through it, without their callers passing it on. Holders may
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
    // The folder as named when it was held, absolute and clean.
    QString path() const;
    // Whether the folder at path() is still the one held.
    bool stillInPlace() const;

    // An open folder and the last name of a path in it.
    struct Parent {
        int fd = -1;      // O_PATH | O_DIRECTORY, owned by this object; -1 on failure
        QString name;     // the last component
        int error = 0;    // errno when fd is -1 (ELOOP a link on the way, ESTALE a swapped folder)
        Parent() = default;
        Parent(Parent&& other) noexcept;
        Parent& operator=(Parent&& other) noexcept;
        Parent(const Parent&) = delete;
        Parent& operator=(const Parent&) = delete;
        ~Parent();
        bool ok() const { return fd >= 0; }
    };

    // The folder that holds path, opened: through the innermost registered HeldFolder when path
    // lies inside one (each folder on the way without following links, made when makeFolders
    // asks), else by its name as the system resolves it.
    static Parent parentOf(const QString& path, bool makeFolders = false);

    // Whether path (made absolute and clean) lies inside a registered HeldFolder, or is one.
    static bool covers(const QString& path);

    // open(2) of path through parentOf: flags and mode as for open (O_CLOEXEC is always added;
    // O_NOFOLLOW is the caller's choice for the last name). A registered folder itself is opened
    // through its own descriptor. The descriptor, or -1 with errno set.
    static int openFile(const QString& path, int flags, mode_t mode = 0);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace nb
