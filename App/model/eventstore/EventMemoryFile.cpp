/*
 * Keeps read event-memory entries in an SQLite file, one row per event with an ID, the device
 * caption, the read time, the reading user and the event's stored bytes. Open checks the path,
 * makes or completes the schema and records the highest ID. AddEvents counts on from that ID
 * inside one write transaction. The listing methods each run in a read transaction. FillGrid
 * copies the selected rows' bytes into a shared EventGridRows, which decodes each row only when it
 * is first asked for. Database access happens under m_mutex. Most failures are logged and shown,
 * but AddEvents keeps its message for TakeError.
 */
#include "eventstore/EventMemoryFile.h"

#include "sqlite/SqliteStatement.h"

#include "HeldFolder.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "events/EvMemDataBase.h"
#include "events/EvMemStream.h"
#include "events/TimeText.h"
#include "tree/BaseTool.h"
#include "tree/ChoiceList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace nb {

namespace {

constexpr unsigned kAllDevicesString = 198; // "Alle Geräte"
constexpr unsigned kAllReadsString = 199;   // "Alle"
constexpr unsigned kReadTimeFormat = 224;   // "%d.%m.%y %H:%M:%S"
constexpr unsigned kForeignStoreString = 2073;
constexpr unsigned kCannotOpenString = 2090; // "Der Ereignisspeicher %1 kann nicht geöffnet werden: %2 ..."
constexpr unsigned kIsFolderString = 2091;
constexpr unsigned kDanglingLinkString = 2092;
constexpr unsigned kReadOnlyString = 2093;
constexpr unsigned kNotOpenString = 2094; // "Der Ereignisspeicher %1 ist nicht geöffnet; ..."
constexpr unsigned kReadOnlyStoreString = 2095; // "Der Ereignisspeicher %1 kann nur gelesen werden: %2 ..."
constexpr unsigned kBusyString = 2096;
constexpr unsigned kCannotCreateString = 2097;
constexpr unsigned kAccessErrorString = 2098; // "Fehler beim Zugriff auf den Ereignisspeicher %1: %2"
constexpr unsigned kNotOpenNoPathString = 2099;
constexpr unsigned kNoStoreString = 2352;
constexpr unsigned kNotStoredString = 2354; // "Die gelesenen Ereignisse können nicht im Ereignisspeicher %1 ..."

// The grid's order as indexes, for all rows and for one device: the rows are read in order
// instead of being sorted with their events (which costs many times the select itself).
const char* const kGridIndexes =
    "CREATE INDEX IF NOT EXISTS EventMemoryForGrid ON EventMemory(ReadTime DESC, Tool ASC, ID DESC);"
    "CREATE INDEX IF NOT EXISTS EventMemoryForToolGrid ON EventMemory(Tool, ReadTime DESC, ID DESC);";

// LIMIT 0 returns no rows, so the statement can only succeed on a table that has all these
// columns.
const char* const kColumns = "SELECT ID, Tool, ReadTime, ReadUser, Type, Data FROM EventMemory LIMIT 0";

const char* const kSchema =
    "CREATE TABLE EventMemory("
    "ID INTEGER NOT NULL, Tool TEXT NOT NULL, ReadTime INTEGER NOT NULL, ReadUser TEXT NOT NULL, "
    "Type INTEGER, Data BLOB NOT NULL);"
    "CREATE INDEX EventMemoryForGrid ON EventMemory(ReadTime DESC, Tool ASC, ID DESC);"
    "CREATE INDEX EventMemoryForToolGrid ON EventMemory(Tool, ReadTime DESC, ID DESC);"
    "PRAGMA user_version = 1;";

// The selection as a WHERE clause of bound parameters: ?1 the caption, ?2 the read time.
const char* whereClause(const QString& caption, int64_t readTime)
{
    // An empty caption and a zero read time both mean "any": caption "" with read time 0 gives no
    // clause and so selects, or deletes, every row. Numbered parameters let ?2 be bound even when
    // ?1 is absent.
    if (!caption.isEmpty() && readTime != 0)
        return " WHERE Tool = ?1 AND ReadTime = ?2";
    if (!caption.isEmpty())
        return " WHERE Tool = ?1";
    if (readTime != 0)
        return " WHERE ReadTime = ?2";
    return "";
}

void bindSelection(SqliteStatement& statement, const QString& caption, int64_t readTime)
{
    if (!caption.isEmpty())
        statement.bind(1, caption);
    if (readTime != 0)
        statement.bind(2, readTime);
}

// A read transaction: every list sees one state of the file, even while a read task commits.
class ReadTransaction {
public:
    // A plain BEGIN takes no lock until the first select. If it fails, the reads still run, only
    // without one shared state.
    explicit ReadTransaction(sqlite3* db) : m_db(db)
    {
        QString ignored;
        m_open = SqliteExec(db, "BEGIN", ignored);
    }
    ~ReadTransaction()
    {
        QString ignored;
        if (m_open)
            SqliteExec(m_db, "COMMIT", ignored);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* m_db;
    bool m_open = false;
};

} // namespace

CEventMemoryFile::CEventMemoryFile() = default;

CEventMemoryFile::~CEventMemoryFile()
{
    Close();
}

QString CEventMemoryFile::AccessErrorText(const QString& reason) const
{
    return FormatResString(kAccessErrorString, {QDir::toNativeSeparators(m_path), reason});
}

void CEventMemoryFile::ReportError(const QString& text) const
{
    GetLogSystem().LogText(CLogSystem::KindWarning, 1, QStringLiteral("Event memory %1: %2").arg(m_path, text));
    MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
}

bool CEventMemoryFile::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_db != nullptr;
}

bool CEventMemoryFile::IsReadOnly() const
{
    std::lock_guard lock(m_mutex);
    return m_db != nullptr && m_readOnly;
}

QString CEventMemoryFile::GetPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

int64_t CEventMemoryFile::GetHighestId() const
{
    std::lock_guard lock(m_mutex);
    return m_highestId;
}

// The read-only flag and the highest ID are reset with the connection. m_path stays, so later
// messages can still name the store.
void CEventMemoryFile::Close()
{
    std::lock_guard lock(m_mutex);
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    m_readOnly = false;
    m_highestId = 0;
}

bool CEventMemoryFile::CreateLocked(const QString& path)
{
    // An existing name, even a link whose target is missing, is never replaced: the call makes a
    // file only where nothing stood.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    // Its folder is made as the plant names it, without following a link on the way.
    HeldFolder::parentOf(path, true);
    QString error;
    sqlite3* db = SqliteOpen(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    bool created = false;
    if (db) {
        created = SqliteExec(db, "BEGIN IMMEDIATE", error);
        // The schema and COMMIT run only after BEGIN IMMEDIATE succeeded; a failure in either
        // rolls back, so no half-made schema stays.
        if (created && !(SqliteExec(db, kSchema, error) && SqliteExec(db, "COMMIT", error))) {
            QString ignored;
            SqliteExec(db, "ROLLBACK", ignored);
            created = false;
        }
        sqlite3_close(db);
    }
    if (!created) {
        // Only what this call made goes again.
        if (db) {
            // The file is removed through the held parent folder's descriptor, so the name is
            // resolved inside that folder rather than by walking the whole path again. Nothing is
            // removed when SqliteOpen failed.
            const HeldFolder::Parent folder = HeldFolder::parentOf(path);
            if (folder.ok())
                ::unlinkat(folder.fd, QFile::encodeName(folder.name).constData(), 0);
        }
        ReportError(FormatResString(kCannotCreateString, {QDir::toNativeSeparators(path), error}));
    }
    return created;
}

int CEventMemoryFile::Create(const QString& path)
{
    std::lock_guard lock(m_mutex);
    return CreateLocked(path) ? 1 : 0;
}

void CEventMemoryFile::ReportOpenFailure(const QString& reason) const
{
    ReportError(FormatResString(kCannotOpenString, {QDir::toNativeSeparators(m_path), reason}));
}

// Checks run in order: empty path, dangling link, folder, missing file (created here), then the
// SQLite file itself. Any failure reports, answers 0 and leaves the store closed, with m_path
// already set to the new path for messages.
int CEventMemoryFile::Open(const QString& path)
{
    std::lock_guard lock(m_mutex);
    Close();
    m_path = path;
    // No name the plant may use: no store, rather than one made wherever an empty name leads.
    if (path.isEmpty()) {
        ReportError(LoadResString(kNoStoreString));
        return 0;
    }
    // What would only fail at the first write after a read is told now.
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists()) {
        ReportOpenFailure(LoadResString(kDanglingLinkString));
        return 0;
    }
    if (info.isDir()) {
        ReportOpenFailure(LoadResString(kIsFolderString));
        return 0;
    }
    if (!info.exists() && !CreateLocked(path))
        return 0;

    // A store the user may only read is still shown; its journal would go beside the file.
    const QFileInfo file(path);
    // The file and its folder must both be writable; a writable file in a folder the user may not
    // write opens read-only.
    const bool writable = file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
    QString error;
    sqlite3* db = SqliteOpen(path, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, error);
    if (!db) {
        ReportOpenFailure(error);
        return 0;
    }
    // SQLite falls back to reading a file it may not write.
    const bool readOnly = !writable || sqlite3_db_readonly(db, "main") != 0;
    // Used where the message stands on its own rather than as a reason inside the can-not-open
    // text: it closes the connection, reports and answers 0.
    const auto refuse = [&](const QString& text) {
        sqlite3_close(db);
        ReportError(text);
        return 0;
    };
    switch (SqliteCheckFile(db, kColumns)) {
    case SqliteFileKind::Ours:
        if (!readOnly) {
            // A store written before the grid's indexes gets them once; without them (a full
            // disk) it is only slower.
            if (!SqliteExec(db, kGridIndexes, error))
                GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                                       QStringLiteral("Event memory %1: indexes not made: %2").arg(path, error));
        }
        break;
    case SqliteFileKind::Empty:
        if (readOnly) {
            sqlite3_close(db);
            ReportOpenFailure(LoadResString(kReadOnlyString));
            return 0;
        }
        // An empty SQLite file (or one of no bytes) becomes the store.
        if (!SqliteExec(db, "BEGIN IMMEDIATE", error) || !SqliteExec(db, kSchema, error)
            || !SqliteExec(db, "COMMIT", error)) {
            QString ignored;
            SqliteExec(db, "ROLLBACK", ignored);
            sqlite3_close(db);
            ReportOpenFailure(error);
            return 0;
        }
        break;
    case SqliteFileKind::Busy:
        // Another program's lock says nothing about the file: it stays as it is.
        return refuse(FormatResString(kBusyString, {QDir::toNativeSeparators(path)}));
    case SqliteFileKind::Foreign:
        return refuse(FormatResString(kForeignStoreString, {QDir::toNativeSeparators(path)}));
    }
    int64_t highestId = 0;
    // The highest ID becomes the start of AddEvents's numbering. A busy answer here is reported
    // like a busy file; any other failure is reported as an open failure.
    const int rc = SqliteMaxOf(db, "SELECT max(ID) FROM EventMemory", highestId, error);
    if (rc != SQLITE_ROW) {
        if (SqliteIsBusy(rc))
            return refuse(FormatResString(kBusyString, {QDir::toNativeSeparators(path)}));
        sqlite3_close(db);
        ReportOpenFailure(error);
        return 0;
    }
    // Members change only after every check has passed, so a failed Open leaves the object closed.
    m_highestId = highestId;
    m_db = db;
    m_readOnly = readOnly;
    // Said once, when the dialog opens: reads and deletions are refused from now on.
    if (readOnly)
        ReportError(FormatResString(kReadOnlyStoreString,
                                    {QDir::toNativeSeparators(path), LoadResString(kReadOnlyString)}));
    return 1;
}

// Stores all events or none. BEGIN IMMEDIATE takes the write lock before the first insert, IDs
// follow m_highestId, and m_highestId moves only after COMMIT. With a highest ID of 10, three
// events get 11, 12 and 13 and m_highestId becomes 13, while a failure rolls back and leaves it at
// 10.
int CEventMemoryFile::AddEvents(const QString& toolCaption, const std::vector<const CEvMemDataBase*>& events,
                                const QString& readUser)
{
    std::lock_guard lock(m_mutex);
    if (!m_db) {
        // The message names the path when one was given to Open, and uses a text without it
        // otherwise.
        m_lastError = m_path.isEmpty() ? LoadResString(kNotOpenNoPathString)
                                       : FormatResString(kNotOpenString, {QDir::toNativeSeparators(m_path)});
        return 0;
    }
    QString error;
    if (!SqliteExec(m_db, "BEGIN IMMEDIATE", error)) {
        m_lastError = FormatResString(kNotStoredString, {QDir::toNativeSeparators(m_path), error});
        return 0;
    }
    int64_t id = m_highestId;
    bool ok = true;
    {
        SqliteStatement insert(m_db, "INSERT INTO EventMemory(ID, Tool, ReadTime, ReadUser, Data) VALUES(?1, ?2, ?3, ?4, ?5)");
        ok = insert.ok();
        for (size_t i = 0; ok && i < events.size(); ++i) {
            // A null entry is skipped without using up an ID.
            if (!events[i])
                continue;
            insert.reset();
            insert.bind(1, ++id);
            insert.bind(2, toolCaption);
            // The Type column is left NULL, and the row's read time comes from the event itself.
            insert.bind(3, int64_t(events[i]->GetReadTime()));
            insert.bind(4, readUser);
            insert.bind(5, StoreEvMemData(*events[i]));
            ok = insert.step() == SQLITE_DONE;
        }
        if (!ok)
            error = insert.error();
    }
    if (ok && SqliteExec(m_db, "COMMIT", error)) {
        m_highestId = id;
        return 1;
    }
    QString ignored;
    SqliteExec(m_db, "ROLLBACK", ignored);
    m_lastError = FormatResString(kNotStoredString, {QDir::toNativeSeparators(m_path), error});
    return 0;
}

int CEventMemoryFile::AddEvent(const CBaseTool& tool, const CEvMemDataBase& event, const QString& readUser)
{
    return AddEvents(tool.GetCaption(), {&event}, readUser);
}

QString CEventMemoryFile::TakeError()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_lastError, QString());
}

// Deletes the rows of the selection, e.g. every row when the caption is empty and the read time is
// 0. m_highestId is not lowered, so new events get IDs above the deleted ones until the next Open
// reads the maximum again.
int CEventMemoryFile::DeleteEvents(const QString& toolCaption, int64_t readTime)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return 0;
    const QByteArray sql = QByteArray("DELETE FROM EventMemory") + whereClause(toolCaption, readTime);
    SqliteStatement statement(m_db, sql.constData());
    if (statement.ok()) {
        bindSelection(statement, toolCaption, readTime);
        if (statement.step() == SQLITE_DONE)
            return 1;
    }
    ReportError(AccessErrorText(statement.error()));
    return 0;
}

// Rows are committed as they are added, so nothing is left to write; the answer says only whether
// a store is open.
int CEventMemoryFile::Save()
{
    return IsOpen() ? 1 : 0;
}

std::vector<QString> CEventMemoryFile::GetToolCaptions() const
{
    std::lock_guard lock(m_mutex);
    std::vector<QString> captions;
    if (!m_db)
        return captions;
    ReadTransaction transaction(m_db);
    SqliteStatement statement(m_db, "SELECT DISTINCT Tool FROM EventMemory ORDER BY Tool ASC");
    if (!statement.ok()) {
        ReportError(AccessErrorText(statement.error()));
        return captions;
    }
    while (statement.step() == SQLITE_ROW)
        captions.push_back(statement.text(0));
    return captions;
}

std::vector<int64_t> CEventMemoryFile::GetReadTimes() const
{
    std::lock_guard lock(m_mutex);
    std::vector<int64_t> times;
    if (!m_db)
        return times;
    ReadTransaction transaction(m_db);
    SqliteStatement statement(m_db, "SELECT DISTINCT ReadTime FROM EventMemory ORDER BY ReadTime DESC");
    if (!statement.ok()) {
        ReportError(AccessErrorText(statement.error()));
        return times;
    }
    while (statement.step() == SQLITE_ROW)
        times.push_back(statement.integer(0));
    return times;
}

// Runs outside a ReadTransaction and answers 0 both for an empty store and for a failed query.
int64_t CEventMemoryFile::GetRowCount() const
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return 0;
    SqliteStatement statement(m_db, "SELECT count(*) FROM EventMemory");
    return statement.ok() && statement.step() == SQLITE_ROW ? statement.integer(0) : 0;
}

// Adds the "all devices" item with data -1, then each stored caption with data 0 unless it is in
// listed or was already added, so no device appears twice. The combo is not cleared first. The
// answer is 0 when the store has no captions, although the first item is still added.
int CEventMemoryFile::FillDeviceCombo(CChoiceList& combo, const std::vector<QString>& listed) const
{
    combo.AddString(LoadResString(kAllDevicesString), -1);
    const std::vector<QString> captions = GetToolCaptions();
    if (captions.empty())
        return 0;
    std::vector<QString> known = listed;
    for (const QString& caption : captions) {
        if (std::find(known.begin(), known.end(), caption) != known.end())
            continue;
        combo.AddString(caption, 0);
        known.push_back(caption);
    }
    return 1;
}

int CEventMemoryFile::FillDateCombo(CChoiceList& combo) const
{
    combo.ResetContent();
    // Item data 0 matches the read time that whereClause treats as no filter; every other item
    // carries its read time as data, newest first.
    combo.AddString(LoadResString(kAllReadsString), 0);
    const std::vector<int64_t> times = GetReadTimes();
    const QString format = LoadResString(kReadTimeFormat);
    for (int64_t time : times)
        combo.AddString(FormatLocalTime(std::time_t(time), format), intptr_t(time));
    return times.empty() ? 0 : 1;
}

// Gives the raw stored bytes of the selection in the grid's order, for LoadEvMemData to decode. A
// query that cannot be prepared gives an empty list without a message.
std::vector<QByteArray> CEventMemoryFile::GetEventData(const QString& toolCaption, int64_t readTime) const
{
    std::vector<QByteArray> data;
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return data;
    ReadTransaction transaction(m_db);
    const QByteArray sql = QByteArray("SELECT Data FROM EventMemory") + whereClause(toolCaption, readTime)
                           + " ORDER BY ReadTime DESC, Tool ASC, ID DESC";
    SqliteStatement statement(m_db, sql.constData());
    if (!statement.ok())
        return data;
    bindSelection(statement, toolCaption, readTime);
    while (statement.step() == SQLITE_ROW)
        data.push_back(statement.blob(0));
    return data;
}

EventGridRows::EventGridRows() : m_data(std::make_shared<Data>()) {}

// Formats a row the first time it is asked for and keeps it, so later calls return the same
// object. Rows come sorted by read time, so the read-time text is formatted once per run of equal
// times; its null start forces formatting on the first call.
const EventGridRow& EventGridRows::at(size_t index) const
{
    const Data& d = *m_data;
    const Stored& stored = d.stored.at(index);
    if (d.formatted.size() != d.stored.size())
        d.formatted.resize(d.stored.size());
    std::unique_ptr<EventGridRow>& slot = d.formatted[index];
    if (slot)
        return *slot;
    auto row = std::make_unique<EventGridRow>();
    row->id = stored.id;
    row->readTime = stored.readTime;
    if (d.lastReadTimeText.isNull() || d.lastReadTime != stored.readTime) {
        d.lastReadTime = stored.readTime;
        d.lastReadTimeText = FormatLocalTime(std::time_t(stored.readTime), d.readTimeFormat);
    }
    row->readTimeText = d.lastReadTimeText;
    row->tool = stored.tool;
    QString why;
    // The event's bytes are a slice of the one buffer FillGrid filled, located by the row's offset
    // and length.
    const QByteArrayView bytes(d.events.constData() + stored.offset, stored.length);
    if (const std::unique_ptr<CEvMemDataBase> event = LoadEvMemData(bytes, &why)) {
        row->number = QString::number(event->GetNumber());
        row->timeText = event->GetTimeText();
        row->description = event->GetDescription();
        row->valueText = event->GetValueText();
        row->joined = row->valueText.isEmpty();
    } else if (!std::exchange(d.unreadableLogged, true)) {
        GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                               QStringLiteral("Event memory %1: event %2 cannot be read: %3").arg(d.storePath).arg(stored.id).arg(why));
    }
    slot = std::move(row);
    ++d.formattedCount;
    return *slot;
}

const EventGridRow& EventGridRows::operator[](size_t index) const
{
    return at(index);
}

std::vector<EventGridRow> EventGridRows::ToVector() const
{
    std::vector<EventGridRow> rows;
    rows.reserve(size());
    for (size_t i = 0; i < size(); ++i)
        rows.push_back(at(i));
    return rows;
}

// Builds the grid from one select in the grid's order. content is reset first, so a failure leaves
// it empty but with its hidden flags matching the filter: a column is hidden when the filter fixes
// its value. Rows are attached only after the select has run to its end.
int CEventMemoryFile::FillGrid(EventGridContent& content, const QString& toolCaption, int64_t readTime) const
{
    content = EventGridContent();
    content.toolHidden = !toolCaption.isEmpty();
    content.readTimeHidden = readTime != 0;
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return 0;
    ReadTransaction transaction(m_db);
    const QByteArray sql = QByteArray("SELECT ID, ReadTime, Tool, Data FROM EventMemory")
                           + whereClause(toolCaption, readTime) + " ORDER BY ReadTime DESC, Tool ASC, ID DESC";
    SqliteStatement statement(m_db, sql.constData());
    if (!statement.ok()) {
        ReportError(AccessErrorText(statement.error()));
        return 0;
    }
    bindSelection(statement, toolCaption, readTime);
    // Each row keeps its id, read time and caption plus an offset and length into one shared byte
    // buffer; decoding is left to EventGridRows::at.
    auto data = std::make_shared<EventGridRows::Data>();
    {
        // Room for every row and event at once: growing them row by row copies them over and over.
        const QByteArray countSql = QByteArray("SELECT count(*), total(length(Data)) FROM EventMemory") + whereClause(toolCaption, readTime);
        SqliteStatement count(m_db, countSql.constData());
        if (count.ok()) {
            bindSelection(count, toolCaption, readTime);
            if (count.step() == SQLITE_ROW) {
                data->stored.reserve(size_t(std::max<int64_t>(0, count.integer(0))));
                // total() answers a floating-point sum, 0.0 for no rows, hence the double read.
                // The reservations are only a hint, and a failed count changes nothing.
                data->events.reserve(qsizetype(std::max(0.0, sqlite3_column_double(count.get(), 1))));
            }
        }
    }
    data->readTimeFormat = LoadResString(kReadTimeFormat);
    data->storePath = m_path;
    sqlite3_stmt* const row = statement.get();
    // Rows come by read and device: a caption is decoded once for its run of rows.
    QByteArray lastTool;
    QString lastCaption;
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW) {
        EventGridRows::Stored stored;
        stored.id = sqlite3_column_int64(row, 0);
        stored.readTime = sqlite3_column_int64(row, 1);
        const auto* tool = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
        const int toolBytes = sqlite3_column_bytes(row, 2);
        const QByteArrayView toolView(tool, toolBytes);
        // The check is on the raw UTF-8 bytes, and a null lastCaption forces the first row
        // through; rows of one device share a single QString.
        if (lastCaption.isNull() || toolView != lastTool) {
            lastTool = toolView.toByteArray();
            lastCaption = QString::fromUtf8(toolView);
        }
        stored.tool = lastCaption;
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(row, 3));
        const int blobBytes = sqlite3_column_bytes(row, 3);
        // Offsets are taken before the append, e.g. blobs of 40 and 25 bytes get offsets 0 and 40.
        stored.offset = data->events.size();
        stored.length = blobBytes;
        data->events.append(blob, blobBytes);
        data->stored.push_back(std::move(stored));
    }
    // An error in mid-select discards all rows read so far, and content keeps no rows.
    if (rc != SQLITE_DONE) {
        ReportError(AccessErrorText(statement.error()));
        return 0;
    }
    content.rows.m_data = std::move(data);
    return 1;
}

} // namespace nb
