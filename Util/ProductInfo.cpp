#include "ProductInfo.h"

#include "ModulePath.h"
#include "WinPath.h"

#include <QDir>

namespace nb {

CProductInfo::CProductInfo(const QString& fileName) : CConfig(QString(), HKEY_LOCAL_MACHINE)
{
    // The INI folder stays empty: only the file itself is read.
    SetIniFileOnly(WinPath::findCaseInsensitive(QDir::isAbsolutePath(fileName) ? fileName
                                                                              : GetModuleDirectory() + fileName));
}

QString CProductInfo::info(const char* key) const
{
    return GetIniString(QLatin1String(key), QString(), QStringLiteral("Info"));
}

QString CProductInfo::infoDlg(const char* key) const
{
    return GetIniString(QLatin1String(key), QString(), QStringLiteral("InfoDlg"));
}

bool CProductInfo::IsValid() const
{
    return !GetRegistryCompany().isEmpty();
}

QString CProductInfo::GetRegistryPath(const QString& name) const
{
    QString path = QStringLiteral("Software\\") + GetRegistryCompany() + u'\\' + GetRegistryAppName();
    if (!name.isEmpty())
        path += u'\\' + name;
    return path;
}

QString CProductInfo::GetRegistryCompany() const { return info("RegistryCompany"); }
QString CProductInfo::GetRegistryAppName() const { return info("RegistryAppName"); }
QString CProductInfo::GetAppName() const { return info("AppName"); }
QString CProductInfo::GetCompanyName() const { return info("CompanyName"); }
QString CProductInfo::GetVersion() const { return info("Version"); }
QString CProductInfo::GetSoftwareID() const { return info("SoftwareID"); }
QString CProductInfo::GetDefaultCfg() const { return info("DefaultCFG"); }

QString CProductInfo::GetSplashBitmapFile() const
{
    return JoinPath(GetModuleDirectory(), info("SplashBitmapFile"));
}

QString CProductInfo::GetInfoAppName() const { return infoDlg("AppName"); }
QString CProductInfo::GetEMailText() const { return infoDlg("EMailText"); }
QString CProductInfo::GetEMailLink() const { return infoDlg("EMailLink"); }
QString CProductInfo::GetInternetText() const { return infoDlg("InternetText"); }
QString CProductInfo::GetInternetLink() const { return infoDlg("InternetLink"); }
QString CProductInfo::GetAuthor() const { return infoDlg("Author"); }
QString CProductInfo::GetCopyright() const { return infoDlg("Copyright"); }
QString CProductInfo::GetName1() const { return infoDlg("Name1"); }
QString CProductInfo::GetName2() const { return infoDlg("Name2"); }
QString CProductInfo::GetStreet() const { return infoDlg("Street"); }
QString CProductInfo::GetCity() const { return infoDlg("City"); }
QString CProductInfo::GetPhone() const { return infoDlg("Phone"); }
QString CProductInfo::GetFax() const { return infoDlg("Fax"); }

QString CProductInfo::GetProgramFileName()
{
    return ModulePath::moduleFile();
}

} // namespace nb
