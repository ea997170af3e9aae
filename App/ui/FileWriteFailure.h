#pragma once
#include <QString>

namespace nb {

// A file the program meant to write (the plant file with its settings or options) that could
// not be written, told to the user with the file's name and the reason. The reason is looked
// for again at the file itself (its folder missing, a folder in its place, no right to write,
// a full disk); osError, the system's error of the failed write, is the reason when the file
// itself shows none.
class FileWriteFailure {
public:
    enum : unsigned {
        IDS_CANNOT_WRITE = 2181, // "Die Datei %1 kann nicht geschrieben werden: %2"
        IDS_UNKNOWN_REASON = 2182,
    };

    // The system's error that keeps the file from being written, 0 when none can be seen now.
    // Nothing is written: the file is opened for writing without being changed, or its folder
    // is asked whether a new file may be made there.
    static int Probe(const QString& path);
    // The whole text: string 2181 with the file's name and the reason.
    static QString Text(const QString& path, int osError = 0);
    // The text in a box with the exclamation icon.
    static void Show(const QString& path, int osError = 0);
};

} // namespace nb
