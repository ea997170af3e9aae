/*
 * Reads an alarm file record by record without changing it. OpenForReading closes any earlier
 * file, opens the new one read-only through the held folder and calls Rewind, which copies the
 * header and leaves the position at the first record. ReadNextRecord and AtEnd then walk the
 * records in order. CountLines rewinds first, so it can be called at any point.
 */
#include "alarms/AlarmFile.h"

#include "alarms/AlarmFiles.h"
#include "alarms/AlarmItem.h"

#include "HeldFolder.h"

#include <fcntl.h>
#include <unistd.h>

namespace nb {

bool CAlarmFile::OpenForReading(const QString& fileName)
{
    Close();
    const QString path = AlarmFilePath(fileName);
    if (path.isEmpty())
        return false;
    // Through the plant's held folder, as every file of the plant.
    const int fd = HeldFolder::openFile(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    // The name is set before the descriptor is checked, so the file carries the path even when the
    // open fails.
    m_file.setName(path);
    if (fd < 0)
        return false;
    // If the descriptor is not adopted here, it is closed by hand, since AutoCloseHandle does not
    // apply to it yet.
    if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // A file shorter than the header fails here and is closed again.
    if (!Rewind()) {
        Close();
        return false;
    }
    return true;
}

bool CAlarmFile::Rewind()
{
    return m_file.isOpen() && ReadAlarmFileHeader(m_file, &m_header);
}

bool CAlarmFile::ReadNextRecord(std::unique_ptr<CAlarmItem>& item)
{
    item.reset();
    return m_file.isOpen() && ReadAlarmRecord(m_file, item);
}

bool CAlarmFile::AtEnd() const
{
    return !m_file.isOpen() || m_file.pos() >= m_file.size();
}

int CAlarmFile::CountLines()
{
    if (!Rewind())
        return 0;
    int lines = 0;
    const uint32_t count = m_header.GetRecordCount();
    // Stops at the header's count or at the end of the bytes, whichever comes first: with a count
    // of 5 but only 3 records present, it stops after 3.
    for (uint32_t i = 0; i < count && !AtEnd(); ++i) {
        std::unique_ptr<CAlarmItem> item;
        if (!ReadNextRecord(item))
            break;
        lines += item->GetLineCount();
    }
    return lines;
}

void CAlarmFile::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

} // namespace nb
