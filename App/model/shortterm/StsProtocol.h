#pragma once
#include "shortterm/StsProtocolRecord.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

struct sqlite3;

namespace nb {

enum class SqliteFileKind;

// The protocol of the saved short-term-storage recordings: one SQLite file (by default
// "STS.log" beside the plant file) with the table StsProtocol (ID, Tool, File, User, StartTime,
// EndTime, Event, EventTime). ID is the store's own running number, never SQLite's row id: the
// next row gets the highest ID found when the file was opened (or the last one given) plus 1,
// also after rows were deleted, until the file is opened again.
//
// Every row is committed when it is added, so a crash or a kill loses nothing that was added
// before it and leaves a readable file; Save has nothing to rewrite. A row that could not be
// written stays in memory, is written with the next row or the next Save, and is listed
// meanwhile. Texts are stored whole.
//
// A protocol that cannot be used (an SQLite file with the protocol's table in an older format, or
// damaged past its schema) is never deleted or overwritten: it is renamed to "<name>.old" (or
// "<name>.old<n>"), the user is told once, and a new protocol is made in its place. A file of any
// other kind is left as it is and reported, and the store stays closed. A protocol that another
// program holds when it is opened stays closed too, but the rows that come meanwhile wait in
// memory, and the file is opened again when they are next saved (AddEntry, Save). Rows that
// still cannot be written when the store is closed (the plant closes) or ends are said once,
// naming the file and the recordings left out of it.
//
// The file is opened without following a link at its name: one put there after the name was
// checked is refused. Inside the plant's held folder it is opened relative to that folder, and
// a folder swapped since refuses it. A try to open a busy protocol again (at the next row or
// save) never waits for the other program; the rows go on waiting while it holds the file.
//
// Errors are shown in a message box (queued to the application's thread when they happen on
// another), naming the file, what failed and SQLite's reason, and the operation answers 0. Thread-safe: the recorder's thread adds rows while the
// user-interface thread lists, deletes and saves; one lock guards the store.
class CStsProtocol {
public:
    CStsProtocol();
    ~CStsProtocol();
    CStsProtocol(const CStsProtocol&) = delete;
    CStsProtocol& operator=(const CStsProtocol&) = delete;

    // Opens the file, creating it first when it does not exist; 1, or 0 after a failure (the
    // store is then closed). A store open before is closed first. An empty path names no
    // protocol: the store stays closed without a message.
    int Open(const QString& path);
    // Creates an empty protocol file; 0 when the file exists already or on failure.
    int Create(const QString& path);
    // Appends one row (ID and User are the store's); 1, or 0 when it could not be written
    // (then it is kept and written later, also while a busy protocol waits to be opened again)
    // or no protocol is open.
    int AddEntry(const QString& tool, const QString& event, int64_t eventTime, int64_t startTime, int64_t endTime,
                 const QString& file);
    // Deletes every row; 0 when there was none, else 1.
    int DeleteAll();
    // Writes the rows still held in memory; 0 without an open file or when they could not be
    // written, else 1.
    int Save();
    // Closes the file (the plant closes): rows still held are written, a busy protocol is tried
    // once more; rows that still cannot be written are said once, with the file and the
    // recordings they belong to, and dropped. So are they when the store ends.
    void Close();
    // Every row in ascending order of ID; false (reported) when the file could not be read.
    bool GetRecords(std::vector<CStsProtocolRecord>& records) const;

    bool IsOpen() const;
    QString GetPath() const;
    int64_t GetLastId() const;
    // Rows added but not yet in the file.
    int GetPendingCount() const;

    // Where the user name of a new row comes from (the login); empty names without one.
    void SetUserNameSource(std::function<QString()> source);

    // The table and its format number (PRAGMA user_version).
    static constexpr int kFormatVersion = 1;

private:
    // Busy: another connection held its lock past the busy time-out; the file may well be ours.
    using Check = SqliteFileKind;
    // By value: the path may be the store's own m_reopen, which opening clears.
    bool OpenLocked(QString path, bool reportBusy);
    void DropPendingLocked();
    bool CreateLocked(const QString& path);
    void CloseLocked();
    Check CheckFormatLocked(sqlite3* db) const;
    bool CreateSchemaLocked(sqlite3* db, QString& error) const;
    bool SetAsideLocked(const QString& path);
    // locked: the write failed because another connection holds the file.
    bool WritePendingLocked(QString& error, bool* locked = nullptr);
    // Writes the rows held and reports a failure. After a try to open a busy protocol again
    // (retried), a protocol taken again meanwhile goes back to waiting, silently, and one that
    // could be written waits for locks again as usual.
    bool WriteRowsLocked(bool retried);
    // Another connection holds the file: the rows wait, and it is opened again at the next save.
    void WaitToReopenLocked(const QString& path);
    void ReportError(const QString& text, bool create = false) const;

    mutable std::recursive_mutex m_mutex;
    QString m_path;
    // The protocol that was busy when it was to be opened, tried again at the next save.
    QString m_reopen;
    sqlite3* m_db = nullptr;
    int64_t m_lastId = 0;
    std::vector<CStsProtocolRecord> m_pending;
    std::function<QString()> m_userName;
};

} // namespace nb
