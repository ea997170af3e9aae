#pragma once
#include <QByteArray>

#include <cstdint>

namespace nb {

// The 52 bytes at the start of an alarm file, little-endian:
//   0  17  "Norvi Error File" and a zero byte
//  17  17  "Date: dd.mm.yyyy" of the local day and a zero byte
//  34   6  undefined (zeros when written new)
//  40   4  header time: signed 32-bit seconds since 1970 when the file was created or restarted
//  44   2  0x0100
//  46   2  undefined
//  48   4  record count since the header was created or restarted (unsigned)
// Readers use only the header time and the record count; every other byte read is written back
// as it was.
class CAlarmFileHeader {
public:
    static constexpr int size = 52;
    // The title a file of ours starts with, its terminating zero included.
    static constexpr char title[] = "Norvi Error File";

    // All zero bytes.
    CAlarmFileHeader();
    // A new header for a file created at time: title, date text, version word, count 0.
    static CAlarmFileHeader Create(int64_t time);
    // Exactly size bytes, else false and nothing changes.
    bool FromBytes(const QByteArray& bytes);
    const QByteArray& Bytes() const { return m_bytes; }

    int64_t GetHeaderTime() const;
    uint32_t GetRecordCount() const;
    void SetRecordCount(uint32_t count);
    // Sets the header time and the date text of its local day.
    void Restart(int64_t time);
    // The date text as stored (up to its zero byte).
    QByteArray GetDateText() const;

    // "Date: dd.mm.yyyy" of the local day of time.
    static QByteArray DateText(int64_t time);

private:
    QByteArray m_bytes;
};

} // namespace nb
