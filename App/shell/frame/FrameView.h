#pragma once

namespace nb {

class CBaseView;

// What the frame tells the view in its first pane (the visualization view or the sensor view).
// The views are widgets that also implement this.
class CFrameView {
public:
    enum : int { HINT_BIND_VIEW = 1, HINT_REFRESH = 2, HINT_UNBIND = 3 };
    // The view classes the frame makes for a page's TYPE.
    enum : int { VIEW_VISUAL = 0, VIEW_SENSOR = 1 };

    virtual ~CFrameView() = default;
    // Once after the view is made and shown, before the page is bound.
    virtual void OnInitialUpdate() {}
    // page: the page for HINT_BIND_VIEW, else nullptr.
    virtual void OnUpdate(int hint, CBaseView* page) = 0;
};

} // namespace nb
