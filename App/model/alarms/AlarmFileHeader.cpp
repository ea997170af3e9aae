/*
 * Keeps the header as its raw bytes and reads or writes each field at a fixed offset,
 * little-endian. FromBytes keeps all 52 bytes as read, so the undefined bytes are written back
 * unchanged. Create fills the title, the version word, the time and the date, and sets the count
 * to 0.
 */
#include "alarms/AlarmFileHeader.h"

#include <QtEndian>

#include <ctime>

namespace nb {

namespace {

constexpr int kTitleOffset = 0;
constexpr int kDateOffset = 17;
// Both text fields are 17 bytes: the title takes bytes 0 to 16 and the date takes bytes 17 to 33.
constexpr int kTextSize = 17;
constexpr int kTimeOffset = 40;
constexpr int kVersionOffset = 44;
constexpr int kCountOffset = 48;
constexpr uint16_t kVersion = 0x0100;

void putText(QByteArray& bytes, int offset, const QByteArray& text)
{
    // Cuts the text to 16 bytes and pads it with zeros to 17, so the field always ends in a zero
    // byte: "abc" becomes "abc" followed by 14 zeros.
    const QByteArray field = text.left(kTextSize - 1).leftJustified(kTextSize, '\0');
    bytes.replace(offset, kTextSize, field);
}

} // namespace

CAlarmFileHeader::CAlarmFileHeader()
    : m_bytes(size, '\0')
{
}

CAlarmFileHeader CAlarmFileHeader::Create(int64_t time)
{
    CAlarmFileHeader header;
    putText(header.m_bytes, kTitleOffset, QByteArray(title));
    // Only Create writes the version word; Restart leaves it as it is.
    qToLittleEndian<uint16_t>(kVersion, header.m_bytes.data() + kVersionOffset);
    header.Restart(time);
    header.SetRecordCount(0);
    return header;
}

bool CAlarmFileHeader::FromBytes(const QByteArray& bytes)
{
    if (bytes.size() != size)
        return false;
    m_bytes = bytes;
    return true;
}

int64_t CAlarmFileHeader::GetHeaderTime() const
{
    // Only 32 signed bits are stored, and they are widened back to 64 bits here.
    return qFromLittleEndian<int32_t>(m_bytes.constData() + kTimeOffset);
}

uint32_t CAlarmFileHeader::GetRecordCount() const
{
    return qFromLittleEndian<uint32_t>(m_bytes.constData() + kCountOffset);
}

void CAlarmFileHeader::SetRecordCount(uint32_t count)
{
    qToLittleEndian<uint32_t>(count, m_bytes.data() + kCountOffset);
}

void CAlarmFileHeader::Restart(int64_t time)
{
    putText(m_bytes, kDateOffset, DateText(time));
    qToLittleEndian<int32_t>(int32_t(time), m_bytes.data() + kTimeOffset);
}

QByteArray CAlarmFileHeader::GetDateText() const
{
    const QByteArray field = m_bytes.mid(kDateOffset, kTextSize);
    // With no zero byte, all 17 bytes are returned.
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

QByteArray CAlarmFileHeader::DateText(int64_t time)
{
    const std::time_t t = std::time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    // Day and month are padded to two digits and the year to four, giving 16 characters that fit
    // the field with its zero byte.
    return QStringLiteral("Date: %1.%2.%3")
        .arg(local.tm_mday, 2, 10, QLatin1Char('0'))
        .arg(local.tm_mon + 1, 2, 10, QLatin1Char('0'))
        .arg(local.tm_year + 1900, 4, 10, QLatin1Char('0'))
        .toLatin1();
}

} // namespace nb
