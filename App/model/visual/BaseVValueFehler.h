#pragma once
#include "alarms/AlarmSource.h"
#include "values/BaseValueShort.h"

namespace nb {

// ";&FEHL": a fault bit group of a status-block word, the source of a current alarm. The tool
// keeps it in its fault list (not on a page); after each status-block read the tool's
// UpdateAlarms calls UpdateAlarm, which raises the alarm when a bit of the alarm mask came and
// clears it when the last one went. Its text is its name while the alarm is on, else empty.
// Definition: alarm bit mask ("H'" required), quoted name, a quoted text that is not used, alarm
// number, alarm group mask ("H'" required). Its id stays its word index.
class CBaseVValueFehler : public CBaseValueShort, public CAlarmSource {
    NB_DECLARE_SERIAL(CBaseVValueFehler)
public:
    static constexpr int definitionCodeFehler = 30;

    CBaseVValueFehler(int wordIndex, CBaseTool* owner);
    CBaseVValueFehler();
    ~CBaseVValueFehler() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    void GetText(CFormatedString& out, int withUnit) const override;
    void FormatRaw(CFormatedString& out, double number) const override;

    QString GetAlarmText() const override;
    uint16_t GetAlarmNumber() const override { return m_alarmNumber; }
    uint16_t GetAlarmGroupMask() const override { return m_groupMask; }
    int UpdateAlarm(CAlarmManager& manager) override;

    uint16_t GetAlarmBitMask() const override { return m_bitMask; }
    uint16_t GetLastAlarmState() const { return m_lastState; }
    void SetAlarm(uint16_t bitMask, uint16_t number, uint16_t groupMask);
    // Whether a bit of the alarm mask was set at the last update.
    bool IsAlarmOn() const { return (m_lastState & m_bitMask) != 0; }

private:
    uint16_t m_alarmNumber = 0;
    uint16_t m_groupMask = 0;
    uint16_t m_bitMask = 0;
    uint16_t m_lastState = 0;
};

} // namespace nb
