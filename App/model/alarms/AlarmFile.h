#pragma once
#include "alarms/AlarmFileHeader.h"
#include "alarms/NamedFile.h"

#include <QString>

#include <memory>

namespace nb {

class CAlarmItem;

// An alarm file opened for reading its records one after another (the alarm print, the
// clean-up), with a copy of its header. Opens read-only; never changes the file.
class CAlarmFile {
public:
    CAlarmFile() = default;
    CAlarmFile(const CAlarmFile&) = delete;
    CAlarmFile& operator=(const CAlarmFile&) = delete;

    // The file of this name in the alarm folder. False when it cannot be opened or is shorter
    // than its header; the file is then closed again.
    bool OpenForReading(const QString& fileName);
    // Reads the header again and moves to the first record.
    bool Rewind();
    // The next record; false (and a report) when it cannot be read.
    bool ReadNextRecord(std::unique_ptr<CAlarmItem>& item);
    // True when no bytes are left for another record.
    bool AtEnd() const;
    // The lines of the records, up to the header's record count; counting ends at the first
    // record that cannot be read, since nothing behind it can be found.
    int CountLines();
    void Close();

    bool IsOpen() const { return m_file.isOpen(); }
    const CAlarmFileHeader& GetHeader() const { return m_header; }
    QString GetPath() const { return m_file.fileName(); }

private:
    NamedFile m_file;
    CAlarmFileHeader m_header;
};

} // namespace nb
