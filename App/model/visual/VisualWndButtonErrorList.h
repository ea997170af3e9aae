#pragma once
#include "visual/VisualWndButton.h"

namespace nb {

// ";&FELI": a button that opens the current alarms of its group mask (WM_SHOW_ALARMS with the
// mask) and shows by its caption whether such an alarm is present: one is when a current alarm's
// group mask shares a bit with the button's. Definition: the caption without and the caption with
// a matching alarm (quoted), the mask ("H'" required).
class CVisualWndButtonErrorList : public CVisualWndButton {
    NB_DECLARE_SERIAL(CVisualWndButtonErrorList)
public:
    CVisualWndButtonErrorList();
    ~CVisualWndButtonErrorList() override;

    // The button's part, the two captions, the mask (16 bits).
    void Serialize(CArchive& ar) override;
    VisualClick OnClick() const override;
    // Takes the caption of the current alarm state; repaint without erasing when it changed.
    int Refresh(int flag, const CAlarmManager* alarms) override;
    int ParseDefinition(QString& text, int textSize, const VisualLoadContext* context,
                        CMessageList* messages) override;

    // Whether a current alarm shares a bit of the mask.
    bool HasMatchingAlarm(const CAlarmManager* alarms) const;
    // Sets the caption by the alarm state (the view does so before it shows the button); true
    // when it changed.
    bool UpdateCaption(const CAlarmManager* alarms);

    const QString& GetCaptionNoAlarm() const { return m_captionNoAlarm; }
    const QString& GetCaptionAlarm() const { return m_captionAlarm; }
    uint16_t GetMask() const { return m_mask; }

private:
    QString m_captionNoAlarm;
    QString m_captionAlarm;
    uint16_t m_mask = 0;
};

} // namespace nb
