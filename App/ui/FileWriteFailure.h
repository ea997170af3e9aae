#pragma once
#include "FileWriteResult.h"

#include <QString>

namespace nb {

// A file the program meant to write (the plant file with its settings or options) that could
// not be written, told to the user with the file's name and the reason the failed write gave.
class FileWriteFailure {
public:
    enum : unsigned {
        IDS_CANNOT_WRITE = 2181, // "Die Datei %1 kann nicht geschrieben werden: %2"
        IDS_UNKNOWN_REASON = 2182,
    };

    // The whole text: string 2181 with the file's name and the write's reason (string 2182
    // when it gave none).
    static QString Text(const QString& path, const FileWriteResult& write);
    // The text in a box with the exclamation icon.
    static void Show(const QString& path, const FileWriteResult& write);
};

} // namespace nb
