#include "TolvaneBoardDlg.h"

#include "CanSettings.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "MessageService.h"
#include "Vci2.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>

namespace nb {

namespace {

std::unique_ptr<CCanBusSettings> createSettings(CConfig* config)
{
    return std::make_unique<CCanSettings>(config);
}

} // namespace

CTolvaneBoardDlg::CTolvaneBoardDlg(CConfig* config, QWidget* parent)
    : CCanBoardDlg(&createSettings, config, 0, 1, parent)
{
    auto addCheck = [this](unsigned id, const QString& text) {
        auto* check = new QCheckBox(text, this);
        DialogControls::SetControlId(check, id);
        Fields()->addWidget(check, Fields()->rowCount(), 1);
    };
    addCheck(IDC_DOWNLOAD_VCI, QStringLiteral("Download &VCI Firmware"));
    addCheck(IDC_TEST_BOARD, QStringLiteral("Kartentest &durchführen"));
}

CCanSettings& CTolvaneBoardDlg::CanSettings()
{
    return static_cast<CCanSettings&>(Settings());
}

QString CTolvaneBoardDlg::BoardKey() const
{
    const auto& s = static_cast<const CCanSettings&>(Settings());
    if (s.GetUseXatReg())
        return Vci2::BoardKey(s.GetXatRegBoardType(), s.GetXatRegBoardIndex());
    return Vci2::BoardKey(s.GetBoardType(), s.GetBoardParameter());
}

void CTolvaneBoardDlg::DoDataExchange(CDataExchange* pDX)
{
    CCanBoardDlg::DoDataExchange(pDX);
    CCanSettings& s = CanSettings();
    if (!pDX->m_bSaveAndValidate) {
        m_nDownloadVci = s.GetDownloadVci() ? 1 : 0;
        m_nTestBoard = s.GetTestBoard() ? 1 : 0;
    }
    DDX_Check(pDX, IDC_DOWNLOAD_VCI, m_nDownloadVci);
    DDX_Check(pDX, IDC_TEST_BOARD, m_nTestBoard);
    if (pDX->m_bSaveAndValidate) {
        s.SetDownloadVci(m_nDownloadVci);
        s.SetTestBoard(m_nTestBoard);
    }
}

int CTolvaneBoardDlg::Edit(CConfig* config)
{
    if (!config || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CTolvaneBoardDlg dialog(config, QApplication::activeWindow());
    return dialog.DoModal() == IDOK ? 1 : 0;
}

} // namespace nb
