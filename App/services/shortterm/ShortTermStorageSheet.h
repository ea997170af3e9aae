#pragma once
#include "BasePropertySheet.h"

namespace nb {

class CShortTermStorageGeneralPage;
class CShortTermStorageProtocolPage;
class CStsDocument;

// The "Kurzzeitspeicher" sheet: the general page, then the protocol page.
class CShortTermStorageSheet : public CBasePropertySheet {
    Q_OBJECT
public:
    enum : unsigned { IDS_CAPTION = 238 };

    explicit CShortTermStorageSheet(unsigned captionId = IDS_CAPTION, QWidget* parent = nullptr, int selectPage = 0);
    CShortTermStorageSheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);

    // Hands the document to both pages.
    void SetDocument(CStsDocument* document);
    CShortTermStorageGeneralPage* GetGeneralPage() const { return m_general; }
    CShortTermStorageProtocolPage* GetProtocolPage() const { return m_protocol; }

private:
    void AddPages();

    CShortTermStorageGeneralPage* m_general = nullptr;
    CShortTermStorageProtocolPage* m_protocol = nullptr;
};

} // namespace nb
