#pragma once
#include "alarms/AlarmItem.h"

#include <QStringList>

namespace nb {

// A manual entry of an alarm file, whose text may have several lines (split at each CR LF).
// Stored form: that of CAlarmItem, then the lines (a count and each line as an archive string)
// and the line count as a DWORD; a record whose line count differs from its lines is refused.
class CAlarmItemTxt : public CAlarmItem {
    NB_DECLARE_SERIAL(CAlarmItemTxt)
public:
    CAlarmItemTxt() = default;
    // Alarm number 0 for manual entries. An empty text has no lines.
    CAlarmItemTxt(int number, const QString& text, int64_t comeTime, const QString& userName);

    void Serialize(CArchive& ar) override;

    int GetLineCount() const override { return m_lineCount; }
    // Empty for an index outside the lines.
    QString GetLine(int index) const override;

private:
    QStringList m_lines;
    int m_lineCount = 0;
};

} // namespace nb
