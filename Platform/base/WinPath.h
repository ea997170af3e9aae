#pragma once
#include "PlatformApi.h"
#include <QString>

namespace nb NB_PLATFORM_API {

// Paths stored in Windows files ("C:\Anlage\geraet.asm", "pages\bild.bmp") turned into paths here.
// The stored text itself is never rewritten; only the path used to open a file is derived.
class WinPath {
public:
    // Backslashes become slashes; a drive letter ("C:") is dropped so that "C:\x" names "/x".
    // A relative path is taken relative to baseDir when one is given.
    static QString toLocal(const QString& stored, const QString& baseDir = QString());
    static bool isAbsolute(const QString& stored);
    // The existing file whose path differs from the given one only in the case of its names;
    // the path itself when it exists or when no such file is found.
    static QString findCaseInsensitive(const QString& path);
    // toLocal followed by findCaseInsensitive.
    static QString resolve(const QString& stored, const QString& baseDir = QString());
    // Folder part with a trailing separator ("/a/b/" for "/a/b/c.cfg"); empty for a bare name.
    static QString directoryOf(const QString& path);
    // The folder with a trailing '/', so that a prefix test cannot match a sibling ("/a/bc").
    static QString withSlash(QString folder);
};

} // namespace nb
