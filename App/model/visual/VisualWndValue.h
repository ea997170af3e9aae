#pragma once
#include "visual/VisualWndBase.h"

#include <memory>

namespace nb {

class CBaseValue;

// A value window: a name box, a value box and the unit of its visualization value, which it
// owns. Geometry "x;y;width;value width;unit width;height": missing fields keep 0, 0, 100, 0, 0,
// 18; -1 takes the [DEFAULTS] width of the load context.
class CVisualWndValue : public CVisualWndBase {
    NB_DECLARE_SERIAL(CVisualWndValue)
public:
    static constexpr int defaultWidth = 100;
    static constexpr int defaultHeight = 18;

    explicit CVisualWndValue(std::unique_ptr<CBaseValue> value);
    CVisualWndValue();
    ~CVisualWndValue() override;

    // The value as an object, x, y, width, height, value width, unit width (int32 each).
    void Serialize(CArchive& ar) override;
    // Repaint (with erasing) when the value's shown words changed.
    int Refresh(int flag, const CAlarmManager* alarms) override;
    void ParseGeometry(const QString& text, const VisualLoadContext& context) override;
    // A value window takes nothing from the line: 0.
    int ParseDefinition(QString& text, int textSize, const VisualLoadContext* context,
                        CMessageList* messages) override;

    CBaseValue* GetValue() const { return m_value.get(); }
    int GetValueWidth() const { return m_valueWidth; }
    int GetUnitWidth() const { return m_unitWidth; }
    // The name box's width: width - value width - unit width (0 or less when they fill it).
    int GetNameWidth() const { return m_width - m_valueWidth - m_unitWidth; }
    // The value's display value as the bitmap windows choose by it.
    int GetDisplayValue() const;

protected:
    std::unique_ptr<CBaseValue> m_value;
    int32_t m_valueWidth = 0;
    int32_t m_unitWidth = 0;
};

} // namespace nb
