#include "eventstore/EventMemoryFile.h"

#include "sqlite/SqliteStatement.h"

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
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace nb {

namespace {

constexpr unsigned kAllDevicesString = 198; // "Alle Geräte"
constexpr unsigned kAllReadsString = 199;   // "Alle"
constexpr unsigned kReadTimeFormat = 224;   // "%d.%m.%y %H:%M:%S"
constexpr unsigned kForeignStoreString = 2073;

const char* const kSchema =
    "CREATE TABLE EventMemory("
    "ID INTEGER NOT NULL, Tool TEXT NOT NULL, ReadTime INTEGER NOT NULL, ReadUser TEXT NOT NULL, "
    "Type INTEGER, Data BLOB NOT NULL);"
    "CREATE INDEX EventMemoryByRead ON EventMemory(ReadTime, Tool);"
    "CREATE INDEX EventMemoryByTool ON EventMemory(Tool);"
    "PRAGMA user_version = 1;";

// The selection as a WHERE clause of bound parameters: ?1 the caption, ?2 the read time.
const char* whereClause(const QString& caption, int64_t readTime)
{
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

void CEventMemoryFile::Close()
{
    std::lock_guard lock(m_mutex);
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    m_highestId = 0;
}

CEventMemoryFile::Check CEventMemoryFile::CheckFormatLocked(sqlite3* db) const
{
    // Reading the schema is where a file of another kind shows itself.
    SqliteStatement tables(db, "SELECT count(*) FROM sqlite_master");
    if (!tables.ok() || tables.step() != SQLITE_ROW)
        return Check::Foreign;
    if (tables.integer(0) == 0)
        return Check::Empty;
    SqliteStatement columns(db, "SELECT ID, Tool, ReadTime, ReadUser, Type, Data FROM EventMemory LIMIT 0");
    return columns.ok() ? Check::Ours : Check::Foreign;
}

bool CEventMemoryFile::CreateLocked(const QString& path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    const QFileInfo info(path);
    if (!info.dir().exists())
        QDir().mkpath(info.dir().path());
    QString error;
    sqlite3* db = SqliteOpen(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    bool created = false;
    if (db) {
        created = SqliteExec(db, "BEGIN IMMEDIATE", error);
        if (created && !(SqliteExec(db, kSchema, error) && SqliteExec(db, "COMMIT", error))) {
            QString ignored;
            SqliteExec(db, "ROLLBACK", ignored);
            created = false;
        }
        sqlite3_close(db);
    }
    if (!created) {
        // Only what this call made goes again.
        if (db)
            QFile::remove(path);
        MessageService::instance().messageBox(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error),
                                              QStringLiteral("Database Error"), MB_OK | MB_ICONEXCLAMATION);
    }
    return created;
}

int CEventMemoryFile::Create(const QString& path)
{
    std::lock_guard lock(m_mutex);
    return CreateLocked(path) ? 1 : 0;
}

int CEventMemoryFile::Open(const QString& path)
{
    std::lock_guard lock(m_mutex);
    Close();
    m_path = path;
    if (!QFileInfo::exists(path) && !CreateLocked(path))
        return 0;

    QString error;
    sqlite3* db = SqliteOpen(path, SQLITE_OPEN_READWRITE, error);
    if (!db) {
        ReportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error));
        return 0;
    }
    switch (CheckFormatLocked(db)) {
    case Check::Ours:
        break;
    case Check::Empty:
        // An empty SQLite file (or one of no bytes) becomes the store.
        if (!SqliteExec(db, "BEGIN IMMEDIATE", error) || !SqliteExec(db, kSchema, error)
            || !SqliteExec(db, "COMMIT", error)) {
            QString ignored;
            SqliteExec(db, "ROLLBACK", ignored);
            sqlite3_close(db);
            ReportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error));
            return 0;
        }
        break;
    case Check::Foreign:
        sqlite3_close(db);
        ReportError(FormatInsertArgs(LoadResString(kForeignStoreString), {QDir::toNativeSeparators(path)}));
        return 0;
    }
    SqliteStatement highest(db, "SELECT max(ID) FROM EventMemory");
    if (!highest.ok() || highest.step() != SQLITE_ROW) {
        error = highest.error();
        sqlite3_close(db);
        ReportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error));
        return 0;
    }
    m_highestId = highest.integer(0);
    m_db = db;
    return 1;
}

int CEventMemoryFile::AddEvents(const QString& toolCaption, const std::vector<const CEvMemDataBase*>& events,
                                const QString& readUser)
{
    std::lock_guard lock(m_mutex);
    if (!m_db) {
        m_lastError = QStringLiteral("%1: the event memory is not open").arg(QDir::toNativeSeparators(m_path));
        return 0;
    }
    QString error;
    if (!SqliteExec(m_db, "BEGIN IMMEDIATE", error)) {
        m_lastError = error;
        return 0;
    }
    int64_t id = m_highestId;
    bool ok = true;
    {
        SqliteStatement insert(m_db, "INSERT INTO EventMemory(ID, Tool, ReadTime, ReadUser, Data) VALUES(?1, ?2, ?3, ?4, ?5)");
        ok = insert.ok();
        for (size_t i = 0; ok && i < events.size(); ++i) {
            if (!events[i])
                continue;
            insert.reset();
            insert.bind(1, ++id);
            insert.bind(2, toolCaption);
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
    m_lastError = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), error);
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
    ReportError(statement.error());
    return 0;
}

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
        ReportError(statement.error());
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
        ReportError(statement.error());
        return times;
    }
    while (statement.step() == SQLITE_ROW)
        times.push_back(statement.integer(0));
    return times;
}

int64_t CEventMemoryFile::GetRowCount() const
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return 0;
    SqliteStatement statement(m_db, "SELECT count(*) FROM EventMemory");
    return statement.ok() && statement.step() == SQLITE_ROW ? statement.integer(0) : 0;
}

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
    combo.AddString(LoadResString(kAllReadsString), 0);
    const std::vector<int64_t> times = GetReadTimes();
    const QString format = LoadResString(kReadTimeFormat);
    for (int64_t time : times)
        combo.AddString(FormatLocalTime(std::time_t(time), format), intptr_t(time));
    return times.empty() ? 0 : 1;
}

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
        ReportError(statement.error());
        return 0;
    }
    bindSelection(statement, toolCaption, readTime);
    int rc = SQLITE_ROW;
    int unreadable = 0;
    // Rows come by read: the text of a read time is made once per read.
    const QString format = LoadResString(kReadTimeFormat);
    int64_t lastTime = 0;
    QString lastText;
    while ((rc = statement.step()) == SQLITE_ROW) {
        EventGridRow row;
        row.id = statement.integer(0);
        row.readTime = statement.integer(1);
        if (lastText.isNull() || row.readTime != lastTime) {
            lastTime = row.readTime;
            lastText = FormatLocalTime(std::time_t(lastTime), format);
        }
        row.readTimeText = lastText;
        row.tool = statement.text(2);
        QString why;
        if (const std::unique_ptr<CEvMemDataBase> event = LoadEvMemData(statement.blob(3), &why)) {
            row.number = QString::number(event->GetNumber());
            row.timeText = event->GetTimeText();
            row.description = event->GetDescription();
            row.valueText = event->GetValueText();
            row.joined = row.valueText.isEmpty();
        } else if (unreadable++ == 0) {
            GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                                   QStringLiteral("Event memory %1: event %2 cannot be read: %3").arg(m_path).arg(row.id).arg(why));
        }
        content.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        ReportError(statement.error());
        return 0;
    }
    return 1;
}

} // namespace nb
