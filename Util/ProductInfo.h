#pragma once
#include "Config.h"

namespace nb {

// The product information file (INSTALL.INI) beside the running module: the names of the
// product's registry key, the names and texts shown to the user, the software identity plant
// files must match, the default plant file. Every key is read with the empty default.
class CProductInfo : public CConfig {
public:
    // The file of that name in the module's folder (its name matched without regard to case);
    // an absolute path names the file itself (a portable or test installation).
    explicit CProductInfo(const QString& fileName = QStringLiteral("INSTALL.INI"));

    // Whether [Info] RegistryCompany is set; the program and the drivers refuse to run without.
    bool IsValid() const;
    // "Software\<RegistryCompany>\<RegistryAppName>", and "\<name>" when a name is given.
    QString GetRegistryPath(const QString& name = QString()) const;

    QString GetRegistryCompany() const;
    QString GetRegistryAppName() const;
    QString GetAppName() const;
    QString GetCompanyName() const;
    QString GetVersion() const;
    // The module's folder followed by [Info] SplashBitmapFile.
    QString GetSplashBitmapFile() const;
    QString GetSoftwareID() const;
    QString GetDefaultCfg() const;

    QString GetInfoAppName() const;
    QString GetEMailText() const;
    QString GetEMailLink() const;
    QString GetInternetText() const;
    QString GetInternetLink() const;
    QString GetAuthor() const;
    QString GetCopyright() const;
    QString GetName1() const;
    QString GetName2() const;
    QString GetStreet() const;
    QString GetCity() const;
    QString GetPhone() const;
    QString GetFax() const;

    // The full path of the running module's file.
    static QString GetProgramFileName();

private:
    QString info(const char* key) const;
    QString infoDlg(const char* key) const;
};

} // namespace nb
