#pragma once
#include "Object.h"

#include <QString>

#include <cstdint>

namespace nb {

// One record of an alarm file: an alarm that came (and perhaps went) or a manual entry. Times
// are seconds since 1970-01-01 UTC; the file holds them as 32-bit numbers.
//
// Stored form, after the class record: WORD gone flag, DWORD gone time, DWORD come time, DWORD
// alarm number, the text and the user name as archive strings. Marking a record gone changes
// only the first two fields, so the record keeps its length.
class CAlarmItem : public CObject {
    NB_DECLARE_SERIAL(CAlarmItem)
public:
    CAlarmItem() = default;
    // An alarm that came: gone flag 0, gone time = come time until it goes. Trailing blanks of
    // the user name are dropped; it is empty when nobody was logged in.
    CAlarmItem(int number, const QString& text, int64_t comeTime, const QString& userName);

    void Serialize(CArchive& ar) override;

    virtual int64_t GetComeTime() const { return m_comeTime; }
    virtual int64_t GetGoneTime() const { return m_goneTime; }
    virtual QString GetUserName() const { return m_userName; }
    virtual int GetNumber() const { return m_number; }
    virtual int IsGone() const { return m_gone; }
    // 1: the text is one line.
    virtual int GetLineCount() const { return 1; }
    // The text, whatever the index.
    virtual QString GetLine(int index) const;
    virtual void SetGone(int64_t time);

    // The whole text: the fault value's name, or what was typed for a manual entry.
    QString GetText() const { return m_text; }

protected:
    QString m_userName;
    int32_t m_comeTime = 0;
    int32_t m_goneTime = 0;
    int m_gone = 0;
    int m_number = 0;
    QString m_text;
};

} // namespace nb
