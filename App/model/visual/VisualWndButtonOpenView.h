#pragma once
#include "visual/VisualWndButton.h"

namespace nb {

// ";&MORE": a button that opens another page (WM_OPEN_VIEW with the page number). Its caption is
// the first quoted text of the line, cut to 33 characters; the page number is the object number
// of the line.
class CVisualWndButtonOpenView : public CVisualWndButton {
    NB_DECLARE_SERIAL(CVisualWndButtonOpenView)
public:
    static constexpr int maxCaptionLength = 33;

    explicit CVisualWndButtonOpenView(uint16_t page);
    CVisualWndButtonOpenView();
    ~CVisualWndButtonOpenView() override;

    // The button's part, then the page number (16 bits).
    void Serialize(CArchive& ar) override;
    VisualClick OnClick() const override;
    int ParseDefinition(QString& text, int textSize, const VisualLoadContext* context,
                        CMessageList* messages) override;

    uint16_t GetPage() const { return m_page; }

private:
    uint16_t m_page = 0;
};

} // namespace nb
