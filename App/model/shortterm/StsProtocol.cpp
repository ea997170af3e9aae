/*
 * Keeps the short-term-storage protocol, an SQLite table of events, and the rows not yet written
 * to it, all under one mutex. AddEntry numbers each row on from the highest ID and queues it in
 * m_pending, and WritePendingLocked inserts every queued row in one transaction. When another
 * connection holds the file, the path waits in m_reopen, and the next AddEntry, Save or Close
 * opens it again without a busy wait. A file of the wrong shape that holds the protocol's table is
 * set aside as .old and created afresh; any other file is left alone. Rows that can never reach
 * their file are dropped with one log entry and one message.
 */
#include "shortterm/StsProtocol.h"

#include "shortterm/StsMessages.h"
#include "sqlite/SqliteStatement.h"

#include "HeldFolder.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace nb {

namespace {

// Numbers of resource strings; each goes to FormatResString together with the list of its
// arguments.
constexpr unsigned kSetAsideString = 2060;
constexpr unsigned kBusyString = 30141;
constexpr unsigned kCannotRenameString = 30150;
constexpr unsigned kNoFileString = 30151;
constexpr unsigned kNotOpenString = 30152;
constexpr unsigned kNotAProtocolString = 30153;
constexpr unsigned kCannotCreateString = 2355;
constexpr unsigned kCannotOpenString = 2356;
constexpr unsigned kNotWrittenString = 2357;
constexpr unsigned kCannotDeleteString = 2358;
constexpr unsigned kCannotReadString = 2359;
constexpr unsigned kRowsLeftOutString = 2361; // "%2 Protokolleinträge konnten nicht mehr im Protokoll %1 ..."
// How many recordings the message about rows left out names.
constexpr int kNamedRecordings = 10;

// The protocol's one table and its ID index; user_version marks the file's format.
const char* const kSchema =
    "CREATE TABLE StsProtocol("
    "ID INTEGER NOT NULL, Tool TEXT NOT NULL, File TEXT NOT NULL, User TEXT NOT NULL, "
    "StartTime INTEGER NOT NULL, EndTime INTEGER NOT NULL, Event TEXT NOT NULL, EventTime INTEGER NOT NULL);"
    "CREATE INDEX StsProtocolByID ON StsProtocol(ID);"
    "PRAGMA user_version = 1;";

// One column order shared by the format check, the insert and the select: the insert binds
// positions 1 to 8 and the select reads 0 to 7 in this order.
const char* const kColumns = "ID, Tool, File, User, StartTime, EndTime, Event, EventTime";

// Why the plant's held folder refuses path now; 0 when it does not.
int folderRefusal(const QString& path)
{
    // For a path the held folder does not cover the answer is 0; otherwise it is the error of the
    // path's parent.
    return HeldFolder::covers(path) ? HeldFolder::parentOf(path).error : 0;
}

// A protocol, also one of an older format or with damage past its schema: an SQLite file that
// holds the protocol's table. Only such a file may be set aside; any other stays as it is.
bool isProtocolFile(const QString& path)
{
    const QFileInfo info(path);
    // Links and anything but a regular file are refused before anything is opened.
    if (info.isSymLink() || !info.isFile())
        return false;
    // O_NOFOLLOW refuses a link that appeared since the check, and O_NONBLOCK keeps a FIFO swapped
    // in meanwhile from blocking the open.
    const int fd = HeldFolder::openFile(path, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // If QFile could not take the descriptor, it is closed here by hand; once taken,
        // AutoCloseHandle closes it together with file.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The file must begin with SQLite's 16-byte header, the text and its terminating NUL, before
    // SQLite itself is asked.
    if (file.read(16) != QByteArray("SQLite format 3", 16))
        return false;
    file.close();
    QString error;
    sqlite3* db = SqliteOpen(path, SQLITE_OPEN_READONLY, error);
    bool found = false;
    if (db) {
        SqliteStatement table(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'StsProtocol'");
        found = table.ok() && table.step() == SQLITE_ROW;
    }
    // sqlite3_close accepts a null handle, so a failed open needs no branch of its own.
    sqlite3_close(db);
    return found;
}

} // namespace

CStsProtocol::CStsProtocol() = default;

CStsProtocol::~CStsProtocol()
{
    std::lock_guard lock(m_mutex);
    // Rows still pending get one last write through DropPendingLocked before the connection goes.
    DropPendingLocked();
    CloseLocked();
}

void CStsProtocol::Close()
{
    std::lock_guard lock(m_mutex);
    // A file waiting to reopen is opened once more, so its waiting rows get a last chance to be
    // written before they are dropped.
    if (!m_db && !m_reopen.isEmpty())
        OpenLocked(m_reopen, false);
    DropPendingLocked();
    CloseLocked();
    m_path.clear();
    m_reopen.clear();
    m_lastId = 0;
}

void CStsProtocol::ReportError(const QString& text, bool create) const
{
    // A failed creation gets its own fixed caption; every other message gets the program's.
    ShowStsMessage(text, create ? QStringLiteral("ADO Error") : StsMessageCaption(), MB_OK | MB_ICONEXCLAMATION);
}

void CStsProtocol::SetUserNameSource(std::function<QString()> source)
{
    std::lock_guard lock(m_mutex);
    m_userName = std::move(source);
}

bool CStsProtocol::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_db != nullptr;
}

QString CStsProtocol::GetPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

int64_t CStsProtocol::GetLastId() const
{
    std::lock_guard lock(m_mutex);
    return m_lastId;
}

int CStsProtocol::GetPendingCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_pending.size());
}

void CStsProtocol::CloseLocked()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

bool CStsProtocol::CreateSchemaLocked(sqlite3* db, QString& error) const
{
    // BEGIN IMMEDIATE takes the write lock before any table is made, and a failed script is rolled
    // back, so a file gets the whole schema or none of it.
    if (!SqliteExec(db, "BEGIN IMMEDIATE", error))
        return false;
    if (!SqliteExec(db, kSchema, error)) {
        QString ignored;
        SqliteExec(db, "ROLLBACK", ignored);
        return false;
    }
    return SqliteExec(db, "COMMIT", error);
}

CStsProtocol::Check CStsProtocol::CheckFormatLocked(sqlite3* db) const
{
    // LIMIT 0 returns no row, so the query only tests that the table has every column.
    const QByteArray sql = QByteArray("SELECT ") + kColumns + " FROM StsProtocol LIMIT 0";
    return SqliteCheckFile(db, sql.constData());
}

bool CStsProtocol::SetAsideLocked(const QString& path)
{
    QString aside = path + QStringLiteral(".old");
    // The first free name among path.old, path.old1, path.old2 and so on; a dangling link counts
    // as taken.
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".old") + QString::number(n);
    // Renamed within the folder held, never through a folder swapped in since.
    const HeldFolder::Parent folder = HeldFolder::parentOf(path);
    // Both names are taken relative to the held descriptor; only the last part of aside is used,
    // as it lies in the same folder.
    const bool renamed = folder.ok()
                         && ::renameat(folder.fd, QFile::encodeName(folder.name).constData(), folder.fd,
                                       QFile::encodeName(QFileInfo(aside).fileName()).constData())
                                == 0;
    if (!renamed) {
        ReportError(FormatResString(kCannotRenameString, {path, aside}));
        return false;
    }
    GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                           QStringLiteral("Short-term-storage protocol %1 set aside as %2").arg(path, aside));
    // The old file keeps its rows under the new name; the user is told where it went.
    ReportError(FormatResString(kSetAsideString, {path, aside}));
    return true;
}

int CStsProtocol::Create(const QString& path)
{
    std::lock_guard lock(m_mutex);
    // Every int call here answers 1 on success and 0 otherwise.
    return CreateLocked(path) ? 1 : 0;
}

bool CStsProtocol::CreateLocked(const QString& path)
{
    // An existing name, even a dangling link, is never opened for creation: this only ever makes a
    // new file.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    QString error;
    sqlite3* db = SqliteOpen(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    const bool ok = db && CreateSchemaLocked(db, error);
    // The text is taken from the handle only when no step has set one already.
    if (!ok && error.isEmpty())
        error = SqliteErrorText(db);
    sqlite3_close(db);
    if (!ok) {
        // Creation closes its connection again; Open reopens the file afterwards.
        ReportError(FormatResString(kCannotCreateString, {path, error}), true);
        return false;
    }
    return true;
}

int CStsProtocol::Open(const QString& path)
{
    std::lock_guard lock(m_mutex);
    return OpenLocked(path, true) ? 1 : 0;
}

void CStsProtocol::DropPendingLocked()
{
    QString error;
    // Pending rows are first tried once more on an open connection; only what that fails to write
    // is dropped.
    if (m_pending.empty() || (m_db && WritePendingLocked(error)))
        return;
    // While the file waits to reopen, m_path is empty and m_reopen names it.
    const QString path = m_path.isEmpty() ? m_reopen : m_path;
    GetLogSystem().LogText(CLogSystem::KindSeriousError, 1,
                           QStringLiteral("Short-term-storage protocol %1: %2 rows not written").arg(path).arg(m_pending.size()));
    // Said once for all of them: the recordings themselves are saved, only their rows are missing.
    QStringList recordings;
    QSet<QString> named;
    // Each recording is named once, in the order of its first row; a row without File is named by
    // its Tool.
    for (const CStsProtocolRecord& row : m_pending) {
        const QString name = row.File.isEmpty() ? row.Tool : row.File;
        if (!named.contains(name)) {
            named.insert(name);
            recordings << name;
        }
    }
    // Past ten names the list is cut to ten and ended with an ellipsis: 14 recordings show the
    // first 10 and then the ellipsis.
    if (recordings.size() > kNamedRecordings) {
        recordings.resize(kNamedRecordings);
        recordings << QString(QChar(0x2026));
    }
    ReportError(FormatResString(kRowsLeftOutString,
                                {path, QString::number(m_pending.size()), recordings.join(QLatin1Char('\n'))}));
    // Cleared in any case: once the message is out, the rows are gone.
    m_pending.clear();
}

bool CStsProtocol::OpenLocked(QString path, bool reportBusy)
{
    // Rows that wait for another file can only be written there.
    if (path != (m_path.isEmpty() ? m_reopen : m_path))
        DropPendingLocked();
    // From here the object holds no file until this call succeeds; a failure leaves m_path and
    // m_lastId empty, and only a busy file sets m_reopen.
    CloseLocked();
    m_path.clear();
    m_reopen.clear();
    m_lastId = 0;
    if (path.isEmpty())
        return false;

    // A missing name is created first; a failed creation has already been reported by
    // CreateLocked.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink() && !CreateLocked(path))
        return false;
    // Tried again while rows wait: a protocol still busy must not hold up the recorder, neither
    // at its schema nor at its highest ID or its rows (another program's write transaction
    // holds those too). The caller waits again once it has written its own row.
    const auto openFile = [&](QString& openError) {
        sqlite3* opened = SqliteOpen(path, SQLITE_OPEN_READWRITE, openError);
        // A busy timeout of 0 makes a locked file answer busy at once instead of waiting.
        if (opened && !reportBusy)
            sqlite3_busy_timeout(opened, 0);
        return opened;
    };
    QString openError;
    sqlite3* db = openFile(openError);
    // A folder that is no longer the plant's says nothing about the file at the name now.
    if (!db && folderRefusal(path) != 0) {
        ReportError(FormatResString(kCannotOpenString, {path, openError}));
        return false;
    }
    // Any other failed open goes on as Foreign and is judged by what lies at the name.
    Check check = db ? CheckFormatLocked(db) : Check::Foreign;
    // Kept as it is: the other program's rows are as much ours as before. Rows that come
    // meanwhile wait, and the file is opened again when they are next saved.
    const auto busy = [&] {
        // Closes this handle and keeps the path in m_reopen, so that the next AddEntry, Save or
        // Close tries again.
        sqlite3_close(db);
        WaitToReopenLocked(path);
        // Only Open reports the busy file; the quiet retries from AddEntry, Save and Close do not.
        if (reportBusy)
            ReportError(FormatResString(kBusyString, {path}));
        return false;
    };
    if (check == Check::Busy)
        return busy();
    if (check == Check::Foreign) {
        sqlite3_close(db);
        db = nullptr;
        // A directory or any other non-file at the name is reported and never set aside.
        if (!QFileInfo(path).isFile()) {
            ReportError(FormatResString(kNoFileString, {path}));
            return false;
        }
        // A file without the protocol's table belongs to someone else: it is left alone, and the
        // open error, if any, is added to the message.
        if (!isProtocolFile(path)) {
            GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                                   QStringLiteral("Short-term-storage protocol %1 is no protocol, left as it is").arg(path));
            ReportError(FormatResString(kNotAProtocolString, {path}) + (openError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(openError)));
            return false;
        }
        // Set aside and created anew, then opened and checked once more like a fresh file.
        if (!SetAsideLocked(path) || !CreateLocked(path))
            return false;
        db = openFile(openError);
        check = db ? CheckFormatLocked(db) : Check::Foreign;
    }
    QString error;
    // A file left empty by a creation that was cut short gets its table now.
    if (check == Check::Empty && !CreateSchemaLocked(db, error))
        check = Check::Foreign;
    if (!db || check == Check::Foreign) {
        // The error text comes from the schema step if it set one, else from the open handle, else
        // from the failed open.
        ReportError(FormatResString(kCannotOpenString, {path, error.isEmpty() ? (db ? SqliteErrorText(db) : openError) : error}));
        sqlite3_close(db);
        return false;
    }
    int64_t highestId = 0;
    const int rc = SqliteMaxOf(db, "SELECT max(ID) FROM StsProtocol", highestId, error);
    // A file busy here is treated like a busy format check: closed, and left waiting to reopen.
    if (SqliteIsBusy(rc))
        return busy();
    if (rc != SQLITE_ROW) {
        sqlite3_close(db);
        ReportError(FormatResString(kCannotOpenString, {path, error}));
        return false;
    }
    m_lastId = highestId;
    m_db = db;
    m_path = path;
    // Rows kept for this file keep their IDs; the file's highest may have grown meanwhile.
    for (CStsProtocolRecord& row : m_pending)
        row.ID = ++m_lastId;
    bool locked = false;
    if (!m_pending.empty() && !WritePendingLocked(error, &locked)) {
        // A quiet retry that meets the lock again gives up the connection and waits once more. Any
        // other failure is reported, and the file stays open with its rows still pending.
        if (locked && !reportBusy) {
            m_db = nullptr;
            m_path.clear();
            return busy();
        }
        ReportError(FormatResString(kNotWrittenString, {path, error}));
    }
    return true;
}

bool CStsProtocol::WritePendingLocked(QString& error, bool* locked)
{
    // locked tells the caller whether the failure was another connection's lock rather than a
    // fault in the rows.
    if (locked)
        *locked = false;
    if (m_pending.empty())
        return true;
    // All rows go in one write transaction: either every one is stored and the queue emptied, or
    // none is, and the queue stays for the next try.
    if (!SqliteExec(m_db, "BEGIN IMMEDIATE", error)) {
        if (locked)
            *locked = SqliteIsBusy(sqlite3_extended_errcode(m_db));
        return false;
    }
    const QByteArray sql = QByteArray("INSERT INTO StsProtocol(") + kColumns + ") VALUES(?,?,?,?,?,?,?,?)";
    bool ok = true;
    {
        // The statement lives only in this block, which ends before the transaction is closed.
        SqliteStatement insert(m_db, sql.constData());
        ok = insert.ok();
        for (size_t i = 0; ok && i < m_pending.size(); ++i) {
            const CStsProtocolRecord& row = m_pending[i];
            // Every row reuses the one prepared insert; reset readies it for the next bindings.
            insert.reset();
            insert.bind(1, row.ID);
            insert.bind(2, row.Tool);
            insert.bind(3, row.File);
            insert.bind(4, row.User);
            insert.bind(5, row.StartTime);
            insert.bind(6, row.EndTime);
            insert.bind(7, row.Event);
            insert.bind(8, row.EventTime);
            ok = insert.step() == SQLITE_DONE;
        }
    }
    if (ok && SqliteExec(m_db, "COMMIT", error)) {
        m_pending.clear();
        return true;
    }
    // The error text and code are read before ROLLBACK, which would replace the handle's last
    // error.
    if (error.isEmpty())
        error = SqliteErrorText(m_db);
    if (locked)
        *locked = SqliteIsBusy(sqlite3_extended_errcode(m_db));
    QString ignored;
    SqliteExec(m_db, "ROLLBACK", ignored);
    return false;
}

int CStsProtocol::AddEntry(const QString& tool, const QString& event, int64_t eventTime, int64_t startTime,
                           int64_t endTime, const QString& file)
{
    std::lock_guard lock(m_mutex);
    // A protocol that was busy is tried again; its rows wait meanwhile.
    const bool retried = !m_db && !m_reopen.isEmpty();
    if (retried)
        OpenLocked(m_reopen, false);
    // Neither open nor waiting to reopen: the entry is refused and no ID is used up.
    if (!m_db && m_reopen.isEmpty()) {
        ReportError(FormatResString(kNotOpenString, {file}));
        return 0;
    }
    CStsProtocolRecord row;
    // IDs count on from the last one handed out, pending rows included.
    row.ID = ++m_lastId;
    row.Tool = tool;
    row.File = file;
    // The user comes from the source set by SetUserNameSource; without one it stays empty.
    row.User = m_userName ? m_userName() : QString();
    row.StartTime = startTime;
    row.EndTime = endTime;
    row.Event = event;
    row.EventTime = eventTime;
    m_pending.push_back(row);
    // Still waiting for a busy file: the row is queued and the call answers 0, though the row is
    // kept.
    if (!m_db)
        return 0;
    return WriteRowsLocked(retried) ? 1 : 0;
}

void CStsProtocol::WaitToReopenLocked(const QString& path)
{
    m_reopen = path;
    GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                           QStringLiteral("Short-term-storage protocol %1 is locked by another connection").arg(path));
}

bool CStsProtocol::WriteRowsLocked(bool retried)
{
    QString error;
    bool locked = false;
    const bool written = WritePendingLocked(error, &locked);
    // Only a connection opened by this call's retry has a zero busy timeout to undo.
    if (retried) {
        if (locked && !written) {
            // Taken again meanwhile: the rows wait for the next try, as they did before.
            const QString path = m_path;
            CloseLocked();
            m_path.clear();
            WaitToReopenLocked(path);
            return false;
        }
        // Open again: from now on rows wait for the file as any writer does.
        sqlite3_busy_timeout(m_db, kSqliteBusyTimeoutMs);
    }
    // Any failure but a retry's lock is reported, and the rows stay pending.
    if (!written)
        ReportError(FormatResString(kNotWrittenString, {m_path, error}));
    return written;
}

int CStsProtocol::DeleteAll()
{
    std::lock_guard lock(m_mutex);
    // Only an open file can be emptied; rows waiting for a busy file are kept.
    if (!m_db)
        return 0;
    SqliteStatement count(m_db, "SELECT count(*) FROM StsProtocol");
    if (!count.ok() || count.step() != SQLITE_ROW) {
        ReportError(FormatResString(kCannotDeleteString, {m_path, SqliteErrorText(m_db)}));
        return 0;
    }
    // Nothing stored and nothing pending means nothing to delete, so the answer is 0.
    if (count.integer(0) == 0 && m_pending.empty())
        return 0;
    QString error;
    if (!SqliteExec(m_db, "DELETE FROM StsProtocol", error)) {
        ReportError(FormatResString(kCannotDeleteString, {m_path, error}));
        return 0;
    }
    // Pending rows are dropped only after the DELETE succeeds, so they never reach the file.
    m_pending.clear();
    return 1;
}

int CStsProtocol::Save()
{
    std::lock_guard lock(m_mutex);
    // With no new entry coming, Save is the point that reopens a waiting file and writes its rows.
    const bool retried = !m_db && !m_reopen.isEmpty();
    if (retried)
        OpenLocked(m_reopen, false);
    // A file that is still busy answers 0, with its rows still pending.
    if (m_path.isEmpty() || !m_db)
        return 0;
    return WriteRowsLocked(retried) ? 1 : 0;
}

bool CStsProtocol::GetRecords(std::vector<CStsProtocolRecord>& records) const
{
    std::lock_guard lock(m_mutex);
    records.clear();
    if (!m_db)
        return false;
    // The file's rows are read in ID order.
    const QByteArray sql = QByteArray("SELECT ") + kColumns + " FROM StsProtocol ORDER BY ID ASC";
    SqliteStatement select(m_db, sql.constData());
    int rc = select.ok() ? select.step() : SQLITE_ERROR;
    while (rc == SQLITE_ROW) {
        CStsProtocolRecord row;
        row.ID = select.integer(0);
        row.Tool = select.text(1);
        row.File = select.text(2);
        row.User = select.text(3);
        row.StartTime = select.integer(4);
        row.EndTime = select.integer(5);
        row.Event = select.text(6);
        row.EventTime = select.integer(7);
        records.push_back(std::move(row));
        rc = select.step();
    }
    // Any end but SQLITE_DONE fails the whole read and is reported.
    if (rc != SQLITE_DONE) {
        ReportError(FormatResString(kCannotReadString, {m_path, SqliteErrorText(m_db)}));
        return false;
    }
    // Pending rows join the file's, so a reader sees every entry made, written or not; the stable
    // sort keeps their order by ID.
    records.insert(records.end(), m_pending.begin(), m_pending.end());
    std::stable_sort(records.begin(), records.end(),
                     [](const CStsProtocolRecord& a, const CStsProtocolRecord& b) { return a.ID < b.ID; });
    return true;
}

} // namespace nb
