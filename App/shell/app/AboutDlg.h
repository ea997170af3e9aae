#pragma once
#include "BaseDialog.h"

namespace nb {

class CProductInfo;

// "Info über %ZTX_APPNAME%": the product's address, links and version from INSTALL.INI
// ([Info], [InfoDlg]); the template variables of every text expanded with the global formatter.
class CAboutDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 100;
    enum : unsigned {
        IDC_EMAIL = 1000,
        IDC_INTERNET = 1001,
        IDC_AUTHOR = 1067,
        IDC_COPYRIGHT = 1068,
        IDC_VERSION = 1069,
        IDC_APPNAME = 1100,
        IDC_NAME1 = 1101,
        IDC_NAME2 = 1102,
        IDC_STREET = 1103,
        IDC_CITY = 1104,
        IDC_NOTICE1 = 1105,
        IDC_NOTICE2 = 1106,
        IDC_PHONE = 1147,
        IDC_FAX = 1148,
    };

    explicit CAboutDlg(const CProductInfo& product, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    const CProductInfo& m_product;
};

} // namespace nb
