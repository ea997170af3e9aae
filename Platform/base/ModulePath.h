#pragma once
#include <QString>

namespace nb {

// Where code and the files beside it live. Each deliverable links its own copy of this code, so
// moduleFile() names the program in Main and the driver library in a driver. Files are named as
// the kernel mapped them (absolute, links resolved), never by argv[0] or /proc/self/exe: whoever
// starts the program chooses argv[0], and started through the dynamic loader (a copy of it
// too) /proc/self/exe names the loader.
class ModulePath {
public:
    // The file of the module holding the given code address (dladdr).
    static QString fileOfAddress(const void* address);
    // The file and the folder (with a trailing '/') of the module this copy of the code is in.
    static QString moduleFile();
    static QString moduleDirectory();
    // The program's own file (in a driver too: the executable that loaded it) and its folder,
    // with a trailing '/'.
    static QString programFile();
    static QString programDirectory();
    // Where a file that the system keeps beside the program (logs, the user file, the check
    // file) goes: the given folder when it is writable (or the existing file there is), else the
    // user's data folder. fileName may name subfolders: a regular file standing in for one of
    // them sends the file to the user's data folder too, where its subfolders are created.
    // userSubfolder (ending in '/') puts the file into that subfolder of the user's data folder.
    static QString writableLocation(const QString& fileName, const QString& preferredDir = QString(),
                                    const QString& userSubfolder = QString());
    // The user's data folder for such files, created on demand; with a trailing '/'.
    static QString userDataDirectory();

    // moduleDirectory() answers the given folder while it lives, so that a test lays out a
    // program folder of its own instead of writing beside the test program.
    class ScopedModuleDirectory {
    public:
        explicit ScopedModuleDirectory(const QString& folder);
        ~ScopedModuleDirectory();
        ScopedModuleDirectory(const ScopedModuleDirectory&) = delete;
        ScopedModuleDirectory& operator=(const ScopedModuleDirectory&) = delete;

    private:
        QString m_previous;
    };
};

} // namespace nb
