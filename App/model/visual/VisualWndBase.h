#pragma once
#include "Object.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace nb {

class CAlarmManager;
class CMessageList;
struct VisualLoadContext;

// Messages a click on a window posts to the main frame (WM_USER + 0x201, + 0x202).
inline constexpr unsigned WM_OPEN_VIEW = 0x0400 + 0x201;   // wParam: the page number
inline constexpr unsigned WM_SHOW_ALARMS = 0x0400 + 0x202; // wParam: the alarm group mask

// What a completed click asks of the main frame: post message with wParam (and 0 as lParam);
// message 0 asks nothing.
struct VisualClick {
    unsigned message = 0;
    intptr_t wParam = 0;
};

// A window item of a visualization page: its place and size and what it shows, without a
// screen window. The readers create the items (CreateVisualButton, WrapVisualValue), hand each
// its definition (ParseDefinition) and the geometry text of its ITEM key (ParseGeometry); the
// page owns them. The view creates the screen windows from them when it binds the page, asks
// Refresh whether to repaint, and posts what OnClick answers. User-interface thread only.
class CVisualWndBase : public CObject {
    NB_DECLARE_DYNAMIC(CVisualWndBase)
public:
    // What Refresh answers.
    enum RefreshResult : int { REFRESH_NONE = 0, REFRESH_ERASE = 1, REFRESH_NO_ERASE = 2 };

    ~CVisualWndBase() override;
    CVisualWndBase(const CVisualWndBase&) = delete;
    CVisualWndBase& operator=(const CVisualWndBase&) = delete;

    // What a completed click asks; nothing unless a button says otherwise.
    virtual VisualClick OnClick() const;
    // Whether the shown data changed since the last refresh (the new state is remembered).
    // alarms: the current alarms (nullptr: none), for windows that show alarm states.
    virtual int Refresh(int flag, const CAlarmManager* alarms) = 0;
    virtual void Enable(bool enable);
    bool IsEnabled() const { return m_enabled; }
    // Place and size from the text of the page's ITEM key. Throws CNBException -120 (with the
    // text) where a form requires numbers that are missing.
    virtual void ParseGeometry(const QString& text, const VisualLoadContext& context) = 0;
    // The rest of the device-file line; 0 when the window takes nothing from it. Throws the
    // field errors of the definition.
    virtual int ParseDefinition(QString& text, int textSize, const VisualLoadContext* context,
                                CMessageList* messages) = 0;

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetRect(int x, int y, int width, int height);

protected:
    CVisualWndBase(int width, int height);

    // Reads up to maxNumbers decimal numbers separated by ";" from the front of text, as the C
    // library's "%d;%d;..." reads them: each may follow white space and carry a sign, and the
    // next ";" must follow at once. Answers how many were read; rest (when given) receives the
    // text after the ";" behind the last number read, or is emptied when none follows.
    static int ScanNumbers(QStringView text, int maxNumbers, int* numbers, QString* rest = nullptr);
    // An ITEM text with fewer numbers than its window needs (every window needs its position,
    // a button its size too) is a line cut short: CNBException -120 with the text. The value
    // windows keep what the text gave before they report it.
    static void RequireNumbers(int scanned, int needed, const QString& text);

    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_enabled = true;
};

} // namespace nb
