#pragma once
#include "visual/VisualWndBase.h"

namespace nb {

// A push button with a caption. Geometry "x;y;width;height": all four are required, else
// CNBException -120 with the text.
class CVisualWndButton : public CVisualWndBase {
    NB_DECLARE_SERIAL(CVisualWndButton)
public:
    static constexpr int defaultWidth = 100;
    static constexpr int defaultHeight = 20;

    CVisualWndButton();
    ~CVisualWndButton() override;

    // x, y, width, height (int32 each), the caption.
    void Serialize(CArchive& ar) override;
    // A plain button shows nothing that changes.
    int Refresh(int flag, const CAlarmManager* alarms) override;
    void ParseGeometry(const QString& text, const VisualLoadContext& context) override;
    int ParseDefinition(QString& text, int textSize, const VisualLoadContext* context,
                        CMessageList* messages) override;

    const QString& GetCaption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }

protected:
    QString m_caption;
};

} // namespace nb
