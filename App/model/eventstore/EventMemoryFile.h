#pragma once
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;

namespace nb {

class CBaseTool;
class CChoiceList;
class CEvMemDataBase;

// One stored event as the grid shows it: the read, the device and the event's own columns.
// number, timeText, description and valueText stay empty when the stored event cannot be read.
struct EventGridRow {
    int64_t id = 0;
    int64_t readTime = 0;
    QString readTimeText;
    QString tool;
    QString number;
    QString timeText;
    QString description;
    QString valueText;
    // No value: the description covers the value column as well.
    bool joined = false;
};

// The rows of one selection in grid order. The store lists each row's ID, read and device with
// its event in stored form; the event is read back and formatted only when its row is first asked
// for, so a store of many events lists at the speed of the select and a grid formats only the
// rows it shows. Copies share the rows (and what was formatted); the rows never change once
// listed, a new selection is a new list. For the user-interface thread (the formatting is cached
// without a lock).
class EventGridRows {
public:
    EventGridRows();
    size_t size() const { return m_data->stored.size(); }
    bool empty() const { return m_data->stored.empty(); }
    // The row with every column, formatted on first use.
    const EventGridRow& operator[](size_t index) const;
    const EventGridRow& at(size_t index) const;
    // Without reading the event back.
    int64_t Id(size_t index) const { return m_data->stored.at(index).id; }
    int64_t ReadTime(size_t index) const { return m_data->stored.at(index).readTime; }
    const QString& Tool(size_t index) const { return m_data->stored.at(index).tool; }
    // Every row formatted, in order (the print takes them all).
    std::vector<EventGridRow> ToVector() const;
    // How many rows have been formatted so far.
    size_t GetFormattedCount() const { return m_data->formattedCount; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EventGridRow;
        using difference_type = std::ptrdiff_t;
        using pointer = const EventGridRow*;
        using reference = const EventGridRow&;
        const_iterator(const EventGridRows* rows, size_t index) : m_rows(rows), m_index(index) {}
        reference operator*() const { return (*m_rows)[m_index]; }
        pointer operator->() const { return &(*m_rows)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const EventGridRows* m_rows;
        size_t m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    friend class CEventMemoryFile;
    struct Stored {
        int64_t id = 0;
        int64_t readTime = 0;
        QString tool;
        qsizetype offset = 0; // of the event's bytes in events
        qsizetype length = 0;
    };
    struct Data {
        std::vector<Stored> stored;
        QByteArray events;
        QString readTimeFormat;
        QString storePath; // for the log
        mutable std::vector<std::unique_ptr<EventGridRow>> formatted;
        mutable size_t formattedCount = 0;
        mutable bool unreadableLogged = false;
        mutable int64_t lastReadTime = 0;
        mutable QString lastReadTimeText;
    };
    std::shared_ptr<Data> m_data;
};

// The grid's content for one selection: the rows, newest read first, and which of the read-time
// and device columns are hidden because the selection names one read or one device.
struct EventGridContent {
    EventGridRows rows;
    bool readTimeHidden = false;
    bool toolHidden = false;
};

// The events read from the devices' event memories, kept on the operator's computer in one
// SQLite file (by default "EvMem.dat" beside the plant file) with one table EventMemory:
//   ID        the store's own running number: 1 + the highest ID found when the file was opened
//             (or the last one given), also after rows were deleted, until the file is opened
//             again; so numbering starts at 1 again once every row is gone and the file reopened
//   Tool      the device's caption ("machine - device"), stored whole
//   ReadTime  seconds since 1970 of the read, 64-bit; the same for every event of one read
//   ReadUser  the user logged in at the read, stored whole (empty when nobody)
//   Type      never written (NULL)
//   Data      the event object in its archive form (StoreEvMemData)
//
// Every change is committed at once: the events of one read in one transaction, a deletion in
// another, so a crash or a kill during a read loses that read only and leaves a readable file.
// Save has nothing to rewrite. Every list reads in one transaction of its own; every filter and
// deletion binds its device and time as parameters.
//
// A store the user may read but not write (the file or its folder) is opened for reading: its
// events are listed, the user is told once at the open, and adding and deleting fail. A name
// that cannot be a store (a folder, a link to no file) is reported when it is opened, not when
// the first read is to be stored; so is an empty name (the plant keeps no store), for which
// nothing is made. The file is opened without following a link at its name: one put there after
// the name was checked is refused. A file that SQLite cannot read, or an SQLite file without this
// table, is not an event store of this program (the Windows program's stores are ADTG files): it
// is reported and left exactly as it is; so is a store another program holds locked longer
// than the busy time-out, with a message of its own. The store then stays closed, lists show
// nothing and adding fails. The grid's indexes are made where they are missing and the file
// may be written; a store without them is only slower.
//
// Errors of the user-interface operations (Open, Create, DeleteEvents, the lists) are shown in
// a message box. AddEvents is what the read task calls on its own thread: it never shows
// anything, it answers 0 and keeps the error's text for TakeError. One lock guards the store.
class CEventMemoryFile {
public:
    // The table's format number (PRAGMA user_version).
    static constexpr int kFormatVersion = 1;

    CEventMemoryFile();
    ~CEventMemoryFile();
    CEventMemoryFile(const CEventMemoryFile&) = delete;
    CEventMemoryFile& operator=(const CEventMemoryFile&) = delete;

    // Opens the store, creating it first when no file of that name exists; 1, or 0 after a
    // reported failure (the store is then closed). A store open before is closed first.
    int Open(const QString& path);
    // Writes a new empty store; 0 when a file of that name exists already or on failure.
    int Create(const QString& path);
    void Close();

    // The events of one read of the device, in one transaction: each gets the next ID, the
    // tool's caption, its own read time and the user. 1, or 0 (nothing added, TakeError tells
    // why). Never shows a message: safe on the read task's thread.
    int AddEvents(const QString& toolCaption, const std::vector<const CEvMemDataBase*>& events,
                  const QString& readUser);
    int AddEvent(const CBaseTool& tool, const CEvMemDataBase& event, const QString& readUser);
    // The error of the last AddEvents that failed, emptied by reading it.
    QString TakeError();

    // Deletes the rows of the device (empty: every device) of the read (0: every read); 1, or 0
    // after a reported failure.
    int DeleteEvents(const QString& toolCaption, int64_t readTime);
    // Everything is committed already: 1 while a store is open, else 0.
    int Save();

    // "Alle Geräte" (item data -1), then every stored caption not yet in the list (item data
    // 0), in ascending order. Answers 0 when the store holds no row.
    int FillDeviceCombo(CChoiceList& combo, const std::vector<QString>& listed = {}) const;
    // Empties the list; "Alle" (item data 0), then every distinct read time, newest first, as
    // "%d.%m.%y %H:%M:%S" with the time as item data. Answers 0 when the store holds no row.
    int FillDateCombo(CChoiceList& combo) const;
    // The rows of the device (empty: all) and the read (0: all), sorted by read time
    // descending, caption ascending, ID descending; their events are formatted when first shown.
    // 1, or 0 after a reported failure.
    int FillGrid(EventGridContent& content, const QString& toolCaption, int64_t readTime) const;

    // The lists the fills are made of.
    std::vector<QString> GetToolCaptions() const;
    std::vector<int64_t> GetReadTimes() const;
    // The stored form of the rows' events in grid order, for tests and tools.
    std::vector<QByteArray> GetEventData(const QString& toolCaption, int64_t readTime) const;
    int64_t GetRowCount() const;

    bool IsOpen() const;
    // Open for reading only: the file or its folder may not be written.
    bool IsReadOnly() const;
    QString GetPath() const;
    int64_t GetHighestId() const;

private:
    bool CreateLocked(const QString& path);
    QString AccessErrorText(const QString& reason) const;
    void ReportError(const QString& text) const;
    void ReportOpenFailure(const QString& reason) const;

    mutable std::recursive_mutex m_mutex;
    QString m_path;
    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
    int64_t m_highestId = 0;
    QString m_lastError;
};

} // namespace nb
