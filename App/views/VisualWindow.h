#pragma once
#include "HoverButton.h"

#include <QColor>

#include <memory>

namespace nb {

class CVisualWndBase;
struct VisualViewContext;

// The screen window of a page's window item: a child of the visualization view that exists
// while the page is bound. The item (owned by the page) says what to show and whether it
// changed; the window draws it, repaints only when Refresh says so, and hands a completed click
// to the main frame. User-interface thread only.
class CVisualWindow : public CHoverButton {
    Q_OBJECT
public:
    static inline const QColor lightGray{0xC0, 0xC0, 0xC0};
    static inline const QColor darkGray{0x80, 0x80, 0x80};

    ~CVisualWindow() override;

    // Makes the screen window for the item as a hidden child of the view, placed and sized as
    // its kind wants; nullptr for an item of no known kind.
    static CVisualWindow* Create(CVisualWndBase& item, const VisualViewContext& context, QWidget* view);

    // Asks the item whether what it shows changed and repaints when it did; true then.
    virtual bool Refresh(int flag);
    // Shows or hides, then repaints.
    void SetVisible(bool show);
    void Enable(bool enable);

    CVisualWndBase& GetItem() const { return m_item; }
    // Paints done so far; what the refresh rules are checked by.
    int GetPaintCount() const { return m_paintCount; }

protected:
    CVisualWindow(CVisualWndBase& item, const VisualViewContext& context, QWidget* view);

    // Draws the window's content; the painter is set up for the whole window.
    virtual void Draw(QPainter& dc) = 0;
    void OnClick() override;
    void paintEvent(QPaintEvent* event) override;

    CVisualWndBase& m_item;
    const VisualViewContext& m_context;

private:
    int m_paintCount = 0;
};

} // namespace nb
