#pragma once
#include "TrustRule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

class QListWidget;

namespace nb {

// The user file "system.dat" in memory: one 48-byte record per user in file order.
//
// Layout (little-endian): record count (uint16), then per record the name (30 bytes) and the
// password (10 bytes), each a zero-terminated Windows-1252 text with every byte bitwise
// inverted (a text that fills its field has no terminator), blocked (int32, 0 free) and level
// (int32, 0 administrator, 1, 2). Passwords are stored in upper case.
//
// Records keep their bytes as read, so saving a loaded file writes it back byte for byte; new
// records fill the bytes after a terminator with zeros. Names compare without regard to case.
//
// The file decides who may do what, so Load reads it only when the running user cannot change it
// (TrustRule: the path as named, read through the descriptor that was checked), and only when it
// is a regular file no larger than a full one; otherwise the list stays empty and the reason goes
// to the log.
//
// Load opens the file read-only. A file that could not be loaded whole is never saved over: Save
// refuses until a load succeeded (or the list was started empty with Clear). Save replaces the
// file through FileWriter (a link at the name followed only when it is the user's or root's, the
// old file's owner, group and permissions kept, never set-uid and never writable by others); a
// new file is readable by its owner only.
class CUserList {
public:
    static constexpr int NAME_SIZE = 30;
    static constexpr int PASSWORD_SIZE = 10;
    static constexpr int RECORD_SIZE = 48;
    // The largest file that can be valid: the count and 65535 records.
    static constexpr qint64 MAX_FILE_SIZE = 2 + 0xFFFF * qint64(RECORD_SIZE);

    enum class LoadResult {
        Ok,          // read, or no file yet (empty list, FileMissing)
        CannotOpen,  // the file exists but cannot be read
        Truncated,   // fewer bytes than the count announces, or no count at all
        TooLarge,    // larger than any valid file: not read
        Untrusted,   // the running user could change the file, or it is no regular file (UntrustedReason)
    };
    // CheckLogin answers.
    enum : int { LOGIN_UNKNOWN = -1, LOGIN_BLOCKED = -2 };

    struct Record {
        QByteArray bytes; // RECORD_SIZE bytes as stored (name and password inverted)
        QString Name() const;
        QString Password() const;
        qint32 Blocked() const;
        qint32 Level() const;
    };

    // The user file: "system.dat" beside the program whenever it exists there, writable or not
    // (an installation's). Without one, a program the running user owns (a build, a private copy)
    // keeps it beside itself when that folder is writable, else in the user's data folder; for
    // anyone else there is no user file (the name beside the program is returned, and stays
    // missing): a file of the user's own choosing would make them administrator.
    static QString DefaultFile(const QString& programDir = QString());

    explicit CUserList(QString file = DefaultFile());

    const QString& GetFile() const { return m_file; }

    // Replaces the list by the file's records; a missing file gives an empty list.
    LoadResult Load();
    // Writes the list; false (and the file untouched) when the last load failed or the file
    // could not be written and renamed.
    bool Save();
    // Whether Save can replace the file: the file (when it exists) and its folder are writable.
    bool CanSave() const;
    // Shows the message for a failed load or save: the file's name and the reason.
    void ReportLoadError(LoadResult result) const;
    void ReportSaveError() const;
    bool LoadFailed() const { return m_loadFailed; }
    // The last load found no file (nobody can log in through it).
    bool FileMissing() const { return m_missing; }
    const QString& UntrustedReason() const { return m_untrusted; }
    // "Die Benutzerdatei ... existiert nicht: ...", for the login dialog.
    QString MissingText() const;
    // The message of a failed load (empty for Ok), as ReportLoadError shows it.
    QString LoadErrorText(LoadResult result) const;
    // Whether some user of the list is not blocked: someone who can log in.
    bool HasFreeUser() const;
    // Why nobody can log in through the file as last loaded: missing, not read, or no free user.
    QString NobodyCanLogInText() const;
    // Starts an empty list that may be saved over the file (a new installation).
    void Clear();

    // Index of the user; -1 when there is none.
    int Find(const QString& name) const;
    bool Exists(const QString& name) const { return Find(name) >= 0; }
    bool GetUser(const QString& name, bool& blocked, int& level) const;
    bool SetUserRights(const QString& name, bool blocked, int level);
    // Appends a user; false when the name exists, is empty, or a text does not fit its field
    // in Windows-1252. The password is stored upper-cased.
    bool Add(const QString& name, const QString& password, bool blocked, int level);
    bool Remove(const QString& name);
    bool HasFreeAdministrator() const;
    // The user's level; LOGIN_UNKNOWN for an unknown name or a wrong password (ignoring case),
    // LOGIN_BLOCKED for a blocked user.
    int CheckLogin(const QString& name, const QString& password) const;

    QStringList Names() const;
    void FillListBox(QListWidget* list) const;

    int GetCount() const { return int(m_records.size()); }
    const Record& GetRecord(int index) const { return m_records.at(std::size_t(index)); }

    // Case-insensitive name comparison used everywhere users are matched.
    static bool SameName(const QString& a, const QString& b);
    // Upper case character by character, so that the text keeps its length.
    static QString UpperCase(const QString& text);
    // Whether a text can be stored in a field of this size (Windows-1252, no zero byte).
    static bool FitsField(const QString& text, int size);

private:
    QString RefusalText() const;

    QString m_file;
    std::vector<Record> m_records;
    LoadResult m_lastLoad = LoadResult::Ok;
    bool m_loadFailed = false;
    bool m_missing = false;
    int m_openError = 0;
    int m_announced = -1; // the count the file gave; -1 without one
    int m_read = 0;       // the records the last load read
    int m_saveError = 0;
    TrustRule::Refusal m_refusal = TrustRule::Refusal::None;
    QString m_untrusted;
};

} // namespace nb
