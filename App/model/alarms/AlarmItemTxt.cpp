/*
 * Extends the alarm record with text split into lines at CR LF. The constructor splits the text,
 * Serialize writes the lines and their count after the base fields, and GetLine hands them out by
 * index.
 */
#include "alarms/AlarmItemTxt.h"

#include "Archive.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CAlarmItemTxt, CAlarmItem, 0 | VERSIONABLE_SCHEMA)

CAlarmItemTxt::CAlarmItemTxt(int number, const QString& text, int64_t comeTime, const QString& userName)
    : CAlarmItem(number, text, comeTime, userName)
{
    // Skipped for empty text because splitting an empty string yields one empty line; this way the
    // line count stays 0.
    if (!text.isEmpty())
        m_lines = text.split(QStringLiteral("\r\n"));
    m_lineCount = int(m_lines.size());
}

void CAlarmItemTxt::Serialize(CArchive& ar)
{
    CAlarmItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(uint64_t(m_lines.size()));
        for (const QString& line : m_lines)
            ar << line;
        ar << uint32_t(m_lineCount);
    } else {
        // Each line takes at least its length byte.
        const uint32_t count = ar.ReadCount(1);
        QStringList lines;
        lines.reserve(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i)
            lines.append(ar.ReadString());
        uint32_t lineCount = 0;
        ar >> lineCount;
        // Views draw GetLineCount lines of GetLine: the two must agree.
        if (lineCount != count)
            ar.ThrowArchiveException(CArchiveException::badIndex);
        // Assigned only after the count check, so a refused record leaves the item's lines
        // unchanged.
        m_lines = std::move(lines);
        m_lineCount = int(count);
    }
}

QString CAlarmItemTxt::GetLine(int index) const
{
    // With three lines, index 3 or -1 gives an empty string rather than failing.
    return index >= 0 && index < m_lines.size() ? m_lines.at(index) : QString();
}

} // namespace nb
