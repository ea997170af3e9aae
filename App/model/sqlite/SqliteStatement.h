#pragma once
#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <cstdint>

namespace nb {

// Why the last call on db failed: SQLite's text, or the system's (German) where a held folder
// refused the file (kFolderSwapped, ELOOP).
QString SqliteErrorText(sqlite3* db);

// A prepared SQLite statement that finalizes itself; values go in as bound parameters only.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) : m_db(db) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return m_rc == SQLITE_OK && m_stmt; }
    sqlite3_stmt* get() const { return m_stmt; }
    void bind(int index, int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, const QByteArray& bytes)
    {
        sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(m_stmt); }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
    }
    QByteArray blob(int column) const
    {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QByteArray(bytes, sqlite3_column_bytes(m_stmt, column));
    }
    QString error() const { return SqliteErrorText(m_db); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

// Runs SQL without results; false with SQLite's text in error.
inline bool SqliteExec(sqlite3* db, const char* sql, QString& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    sqlite3_free(message);
    error = SqliteErrorText(db);
    return false;
}

// Another connection holds the file: a lock, not a sign of a file of another kind.
inline bool SqliteIsBusy(int rc)
{
    rc &= 0xFF;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// What an opened file holds, read from its schema: the table of ours (columnsSql, a
// "SELECT ... LIMIT 0" of its columns, can be prepared), no table at all, something else, or
// nothing known because another connection held it longer than the busy time-out.
enum class SqliteFileKind { Ours, Empty, Foreign, Busy };

inline SqliteFileKind SqliteCheckFile(sqlite3* db, const char* columnsSql)
{
    // Reading the schema is where a file of another kind shows itself.
    SqliteStatement tables(db, "SELECT count(*) FROM sqlite_master");
    if (!tables.ok())
        return SqliteIsBusy(sqlite3_errcode(db)) ? SqliteFileKind::Busy : SqliteFileKind::Foreign;
    const int rc = tables.step();
    if (rc != SQLITE_ROW)
        return SqliteIsBusy(rc) ? SqliteFileKind::Busy : SqliteFileKind::Foreign;
    if (tables.integer(0) == 0)
        return SqliteFileKind::Empty;
    SqliteStatement columns(db, columnsSql);
    if (columns.ok())
        return SqliteFileKind::Ours;
    return SqliteIsBusy(sqlite3_errcode(db)) ? SqliteFileKind::Busy : SqliteFileKind::Foreign;
}

// The highest value of an integer column (0 in an empty table). Answers SQLite's result code:
// SQLITE_ROW when read, otherwise the failure, with SQLite's text in error. The statement is
// finalized before this returns, so the caller may close the file at once.
inline int SqliteMaxOf(sqlite3* db, const char* sql, int64_t& value, QString& error)
{
    SqliteStatement statement(db, sql);
    const int rc = statement.ok() ? statement.step() : sqlite3_errcode(db);
    if (rc == SQLITE_ROW)
        value = statement.integer(0);
    else
        error = statement.error();
    return rc;
}

// How long a statement waits for another connection's lock.
constexpr int kSqliteBusyTimeoutMs = 5000;

// Opens a database file with the given flags, serialized, waiting up to 5 s for a lock; nullptr
// with the reason in error when it cannot be opened. Every file a store opens is a name the
// plant's folder confines and the store has checked: a link found there now was put in after the
// check and is refused, never followed. A file inside a HeldFolder is opened relative to it, and
// so are its journal and every later open of the connection: a folder on the way that is a link,
// or a held folder that no longer stands at its name, refuses the open (and later writes). A file
// outside every held folder has its folder held for as long as the connection lives.
sqlite3* SqliteOpen(const QString& path, int flags, QString& error);

} // namespace nb
