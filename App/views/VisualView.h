#pragma once
#include "Dib.h"
#include "PictureImage.h"
#include "VisualViewContext.h"
#include "visual/VisualEnum.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace nb {

class CBaseView;
class CVisualWindow;

// Shows one page of the plant: its background picture with the screen windows of its window
// items, or, without a page, the program's logo in its centre. The page owns its items; the
// view makes their screen windows when it binds the page and destroys them when it lets the page
// go, so a page's items outlive any number of views. The view has no scroll range and does not
// print. User-interface thread only.
class CVisualView : public QWidget {
    Q_OBJECT
public:
    // Update hints, shared with the frame and the document.
    enum : int { HINT_BIND_DEFAULT_VIEW = 0, HINT_BIND_VIEW = 1, HINT_REFRESH = 2, HINT_UNBIND = 3 };
    // The logo without a "LogoBitmapFile".
    static constexpr unsigned IDB_LOGO = 129;

    // Chooses the logo: the file the context names in the program folder when it can be read,
    // else bitmap resource 129 of the resources in force.
    explicit CVisualView(const VisualViewContext& context, QWidget* parent = nullptr);
    ~CVisualView() override;

    // The first update after the view is made: hint 0 without a page, then a full repaint.
    virtual void OnInitialUpdate();
    // 0: the plant's DEF_VIEW page (else the page given); 1: the page given (nullptr: none);
    // 2: every window repaints whose data changed; 3: the page is let go.
    virtual void OnUpdate(int hint, CBaseView* page);
    // Destroys the screen window of every item shown; the items stay with their page.
    virtual void RemoveAllWindows();

    CBaseView* GetPage() const { return m_page; }
    // The items whose screen windows exist, in page order (not owning).
    const CVisualEnum& GetWindowList() const { return m_windowList; }
    int GetWindowCount() const { return int(m_windows.size()); }
    // The screen window of item i of the list; nullptr outside it.
    CVisualWindow* GetWindow(int index) const;
    bool IsLogoFromFile() const { return m_logoFromFile != 0; }
    QSize GetLogoSize() const;
    const VisualViewContext& GetContext() const { return m_context; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void BindPage(CBaseView* page);
    void Refresh();

    VisualViewContext m_context;

private:
    void chooseLogo();

    CBaseView* m_page = nullptr;
    CDib m_logoDib;
    QPixmap m_logoBitmap;
    int m_logoFromFile = 0;
    CVisualEnum m_windowList;
    std::vector<QPointer<CVisualWindow>> m_windows;
    CPictureImage m_background;
};

} // namespace nb
