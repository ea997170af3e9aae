#include "QuorbelBoardDlg.h"

#include "Can3Settings.h"
#include "MessageService.h"
#include "Vci3.h"

#include <QApplication>

namespace nb {

namespace {

std::unique_ptr<CCanBusSettings> createSettings(CConfig* config)
{
    return std::make_unique<CCan3Settings>(config);
}

} // namespace

CQuorbelBoardDlg::CQuorbelBoardDlg(CConfig* config, QWidget* parent)
    : CCanBoardDlg(&createSettings, config, CCan3Settings::kDefaultProtocol, CCan3Settings::kProtocolExtended, parent)
{
}

CCan3Settings& CQuorbelBoardDlg::Can3Settings()
{
    return static_cast<CCan3Settings&>(Settings());
}

QString CQuorbelBoardDlg::BoardKey() const
{
    const auto& s = static_cast<const CCan3Settings&>(Settings());
    return Vci3::BoardKey(static_cast<uint64_t>(s.GetBoardId()));
}

bool CQuorbelBoardDlg::IsBoardKey(const QString& key) const
{
    bool ok = false;
    (void)key.toULongLong(&ok, 10);
    return ok;
}

void CQuorbelBoardDlg::ChooseBoard(const QString& key)
{
    bool ok = false;
    const qulonglong id = key.toULongLong(&ok, 10);
    if (ok)
        Can3Settings().SetBoardId(static_cast<qint64>(id));
}

int CQuorbelBoardDlg::Edit(CConfig* config)
{
    if (!config || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CQuorbelBoardDlg dialog(config, QApplication::activeWindow());
    return dialog.DoModal() == IDOK ? 1 : 0;
}

} // namespace nb
