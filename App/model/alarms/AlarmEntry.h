#pragma once
#include <QString>

#include <cstdint>

namespace nb {

class CAlarmSource;

// Where a come record was written: the file, the record's offset in it, and what the record
// holds, so that the gone mark can make sure it rewrites that record and no other (a file of
// the day is restarted a month later). An offset of 0 means that no record was written.
struct AlarmRecordRef {
    QString path;
    int64_t offset = 0;
    int number = 0;
    int64_t comeTime = 0;
    // The file the come record went to: the gone mark goes into that file or nowhere, whatever
    // stands at the name by then.
    uint64_t device = 0;
    uint64_t inode = 0;

    bool IsWritten() const { return offset > 0 && !path.isEmpty(); }
};

// A current alarm: the fault value that raised it (not owned) and its come record.
class CAlarmEntry {
public:
    CAlarmEntry(CAlarmSource* value, const AlarmRecordRef& record)
        : m_value(value)
        , m_record(record)
    {
    }

    CAlarmSource* GetValue() const { return m_value; }
    const AlarmRecordRef& GetRecord() const { return m_record; }
    int64_t GetOffset() const { return m_record.offset; }

private:
    CAlarmSource* m_value;
    AlarmRecordRef m_record;
};

} // namespace nb
