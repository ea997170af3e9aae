#pragma once
#include "PlatformApi.h"
#include "FileGate.h"
#include "FileWriteResult.h"

#include <QString>
#include <QStringList>

namespace nb NB_PLATFORM_API {

// The Windows private-profile (INI) functions, with Windows semantics: section and key names
// compared without regard to case, the first match wins, values trimmed and surrounding quotes
// stripped, ';' lines skipped, lines without '=' kept in the file but not listed as keys.
// Files are Windows-1252 unless they begin with a UTF-8 byte-order mark.
// Reads are cached by path and modification time and may run on several threads at once.
// A file is read through FileGate: one that is not a regular file, lies under /proc, /sys or
// /dev or holds more than maxFileSize bytes reads as a missing file, and cannot be written.
// A write changes only the line it writes and leaves through FileWriter: the file is replaced
// atomically keeping its owner, group and permission bits (never set-uid, set-gid or sticky), or
// written in place without cutting it first where it cannot be; a link at the name is followed
// only when it is the running user's or root's (else ELOOP); contents over maxFileSize, which
// would read as a missing file, are refused (EFBIG) and the file stays as it was.
//
// A null QString (QString()) is the null pointer of the Windows call where that matters
// (key or value of WritePrivateProfileString); an empty QString is the empty text.
class PrivateProfile {
public:
    static constexpr qint64 maxFileSize = FileGate::defaultLimit;

    // The value, cut to size - 1 characters as a buffer of that size cuts it; the default when
    // the section, the key or the file is missing. size <= 0 means no limit.
    static QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                           int size, const QString& path);
    // The leading decimal number of the value with its sign; 0 when the value has none; the
    // default when the key is missing.
    static int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                                    const QString& path);
    // The key names of a section in file order (first occurrence of each), as many as fit in a
    // buffer of size characters (name plus terminator each, one more for the list's end; the
    // last name may be cut, as Windows cuts it). size <= 0 means no limit.
    static QStringList GetPrivateProfileKeys(const QString& section, const QString& path, int size = 0);
    // The section names in file order, cut the same way.
    static QStringList GetPrivateProfileSectionNames(const QString& path, int size = 0);
    // The lines of a section as written (trimmed), comments and blank lines left out, as
    // Windows GetPrivateProfileSection gives them.
    static QStringList GetPrivateProfileSection(const QString& section, const QString& path);

    // Writes key=value. A null key deletes the section, a null value deletes the key.
    // Creates the file (CRLF, Windows-1252) when it does not exist. A file that cannot be
    // written answers the system's reason (the errno of the call that failed); arguments that
    // would change other lines answer EINVAL, an empty path ENOENT.
    static FileWriteResult WritePrivateProfileString(const QString& section, const QString& key,
                                                     const QString& value, const QString& path);
    // Replaces the section's body with the given "key=value" lines; an empty list empties it
    // (the header stays). A null section is an error (EINVAL).
    static FileWriteResult WritePrivateProfileSection(const QString& section, const QStringList& lines,
                                                      const QString& path);

    // The same reads for a module that needs a section or two of a large file (a driver reading
    // its settings from the plant file the program has open): the file is read line by line
    // through the same gate and only the first section of that name is kept, cached by path,
    // section and modification time, a few sections at a time. The whole file is never held, so
    // another copy of the engine that holds it parsed is not doubled.
    static QString GetSectionString(const QString& section, const QString& key, const QString& defaultValue,
                                    int size, const QString& path);
    static int GetSectionInt(const QString& section, const QString& key, int defaultValue, const QString& path);
    static QStringList GetSectionKeys(const QString& section, const QString& path, int size = 0);

    // Bytes of file text the cache holds (tests and benchmarks).
    static qint64 cachedFileBytes();
    // Forgets every cached file (tests and benchmarks).
    static void clearCache();
    // Cache switch for the benchmark's uncached runs; on by default.
    static void setCacheEnabled(bool enabled);
};

} // namespace nb
