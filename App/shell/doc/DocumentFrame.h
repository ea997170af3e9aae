#pragma once
#include <QString>

class QWidget;

namespace nb {

class CAlarmManager;
class CBaseNode;
class CBasePlant;
class CComManager;
class CViewNavigator;

// What the plant document needs of the frame that shows it. The main frame implements it and
// hands itself to the document (CNorviDoc::SetFrame) when it is made, so the document reaches
// its own frame also during the start-up open, before the application knows its main window.
// User-interface thread only.
class CDocumentFrame {
public:
    virtual ~CDocumentFrame() = default;

    // The window the frame is (shown by the application after the start-up open).
    virtual QWidget* GetFrameWindow() = 0;
    // Owned by the frame for its whole life; never null while the frame lives.
    virtual CComManager* GetComManager() = 0;
    virtual CAlarmManager* GetAlarmManager() = 0;
    // nullptr while the frame has none.
    virtual CViewNavigator* GetViewNavigator() = 0;

    // Tells every view of the document the hint (CNorviDoc::HINT_UNBIND, ...).
    virtual void UpdateAllViews(int hint) = 0;
    // Shows the page selected for the node at that level (32776: plant level); an empty
    // visualization view when it has none.
    virtual void ShowView(CBaseNode* node, unsigned levelId) = 0;
    // The navigator emptied for the file kind (0: no plant): combos empty, bar hidden, tools
    // menu removed.
    virtual void ResetNavigator(int fileKind) = 0;
    // The navigator filled for the plant: page combos, DEF_VIEW selected, bar shown as the
    // "Ebenen" setting says, tools menu added.
    virtual void UpdateNavigator(int fileKind, CBasePlant* plant) = 0;
    // The connection bitmap of the navigation bar brought up to date.
    virtual void UpdateConnectionBitmap() = 0;
    // The document's title (file name, empty without a plant) for the caption.
    virtual void SetDocumentTitle(const QString& title) = 0;
    // After a successful open or new: the views take their first look at the document (the
    // visualization view binds the plant's default page).
    virtual void InitialUpdateFrame() {}
};

} // namespace nb
