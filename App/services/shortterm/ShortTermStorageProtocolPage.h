#pragma once
#include "BasePropertyPage.h"

class QPushButton;

namespace nb {

class CStsDocument;
class CStsProtocolList;

// The protocol page of the short-term-storage sheet: the list of saved recordings (column widths
// under "DialogSTSRowWidth") and the button that deletes every row.
class CShortTermStorageProtocolPage : public CBasePropertyPage {
    Q_OBJECT
public:
    enum : unsigned { IDD = 317 };
    enum : unsigned { IDC_LIST = 1146, IDC_DELETE = 210 };

    explicit CShortTermStorageProtocolPage(QWidget* parent = nullptr);

    void SetDocument(CStsDocument* document) { m_document = document; }
    CStsProtocolList* GetList() const { return m_list; }

    // Deletes every row, saves the protocol and fills the list again.
    void OnDelete();

protected:
    bool OnInitDialog() override;

private:
    CStsDocument* m_document = nullptr;
    CStsProtocolList* m_list;
    QPushButton* m_delete;
};

} // namespace nb
