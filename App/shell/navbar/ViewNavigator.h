#pragma once
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QMenu;
class QMenuBar;

namespace nb {

class CAppSettings;
class CBasePlant;
class CBaseView;
class CNavigationBar;

// The frame's navigation object: fills and reads the navigation bar's three lists, selects a
// page by number, adds the external-tools menu and shows the connection picture.
//
// Item data of the lists (32 bits): a page is (number << 16) | level code, the level code 32776
// for a plant-level page and 32777 for machine- and sensor/actuator-level pages; the views
// list's two level entries are exactly 32777 ("Maschinenebene") and 32778 ("Sensoren/Aktoren");
// at the sensor/actuator level the machine list holds the plant's machines with the machine
// object as item data. Which page is shown is the frame's decision (CMainFrame::ShowView).
// User-interface thread only.
class CViewNavigator {
public:
    enum : unsigned { LEVEL_PLANT = 32776, LEVEL_MACHINE = 32777, LEVEL_DEVICE = 32778 };
    enum : unsigned { IDB_CONNECTED = 176, IDB_NOT_CONNECTED = 177, IDB_NO_ANSWER = 178 };
    enum : unsigned { IDS_TOOLS_MENU = 4100, IDS_MACHINE_LEVEL = 202, IDS_DEVICE_LEVEL = 203, IDS_NO_MACHINE = 175 };

    struct Context {
        CNavigationBar* bar = nullptr;
        // The frame's menu bar, for the tools menu (may be null).
        QMenuBar* menuBar = nullptr;
        // The tools of the external-tools menu (may be null: no menu).
        std::function<const CAppSettings*()> settings;
        // CComManager::IsConnected.
        std::function<int()> connectionState;
        // The frame's "Ebenen" setting.
        std::function<bool()> barVisible;
    };

    explicit CViewNavigator(Context context);

    // Kind 0: no plant (lists emptied, bar hidden, tools menu removed); otherwise the lists are
    // filled, DEF_VIEW is selected and the tools menu is made again.
    void SetPlant(int kind, CBasePlant* plant);
    void FillViewCombo(CBasePlant* plant);
    // 32776: the machine and device lists from the views list; 32777: the device list from
    // the machine list; any other selector changes nothing.
    void RefreshCombos(CBasePlant* plant, unsigned selector);
    // The number of the selected page; 0 when none is selected.
    int GetSelectedPage() const;
    // Selects the page in the three lists; 0 when the plant has no such page.
    int SelectPage(CBasePlant* plant, int number);
    // Moves the list of the selector to its next entry, wrapping; 0 when it did not move.
    int SelectNext(unsigned selector);
    // Shows the picture of CComManager::IsConnected (0, 1, 2); any other answer keeps it.
    void UpdateConnectionState();

    // The picture's bitmap id shown last (177 at the start).
    unsigned GetConnectionBitmap() const { return m_bitmapId; }
    // The tools menu in the menu bar; nullptr when there is none.
    QMenu* FindToolsMenu() const;

    static uint32_t PageItemData(int number, unsigned level) { return (uint32_t(number) << 16) | (level & 0xFFFF); }

private:
    void removeToolsMenu();
    void addToolsMenu();
    QComboBox* comboOf(unsigned selector) const;
    static CBaseView* pageOf(CBasePlant* plant, int number);

    Context m_context;
    QPixmap m_bitmap;
    unsigned m_bitmapId = IDB_NOT_CONNECTED;
};

} // namespace nb
