#pragma once
#include "BaseDialog.h"
#include "CanIdMapping.h"
#include "CanOptionsDlg.h"

#include <memory>
#include <optional>

class QListWidget;

namespace nb {

class EnterButton;

// Which device answers with which CAN identifier. The list shows the lines of ID-Mappings; the
// two edits are checked only when a button uses them. OK rebuilds ID-Mappings from the lines
// (a later line with the same identifier wins), saves and closes.
class CCanIdMappingDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 16065;
    static constexpr unsigned IDC_LIST = 16067;
    static constexpr unsigned IDC_DEVICE = 16040;
    static constexpr unsigned IDC_CAN_ID = 16041;
    static constexpr unsigned IDC_NEW = 16046;
    static constexpr unsigned IDC_SET = 16047;
    static constexpr unsigned IDC_DELETE = 16048;
    static constexpr unsigned IDC_DEVICE_LABEL = 1001;
    static constexpr unsigned IDC_CAN_ID_LABEL = 1002;
    static constexpr unsigned IDC_OK = 1;
    static constexpr unsigned IDC_CANCEL = 2;
    static constexpr unsigned IDS_DEVICE_EXISTS = 16044;

    CCanIdMappingDlg(CanSettingsFactory factory, CConfig* config, QWidget* parent = nullptr);
    ~CCanIdMappingDlg() override;

    CCanBusSettings& Settings() { return *m_pSettings; }
    const CCanIdMapping& Mapping() const { return m_mapping; }
    QListWidget* List() const { return m_pList; }

    void accept() override;

private:
    // The highlighted line; -1 for none.
    int selectedRow() const;
    void onSelect();
    void onNew();
    void onSet();
    void onDelete();
    // The two edits, checked; nothing after the message.
    std::optional<CCanIdMapping::Line> takeEdits();
    void fillList(int current);

    std::unique_ptr<CCanBusSettings> m_pSettings;
    CCanIdMapping m_mapping;
    QListWidget* m_pList = nullptr;
    EnterButton* m_pEntry = nullptr;
};

} // namespace nb
