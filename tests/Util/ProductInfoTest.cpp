#include "ProductInfo.h"

#include "RegistryTestFolder.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace nb;

namespace {

// A product file of the test's own beside the test program (the module's folder), removed again.
class ProductFile {
public:
    explicit ProductFile(const QByteArray& text)
        : m_name(QStringLiteral("ProductInfoTest_%1.ini").arg(getpid())),
          m_path(CConfig::GetModuleDirectory() + m_name)
    {
        QFile f(m_path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray crlf = text;
        crlf.replace("\n", "\r\n");
        f.write(crlf);
    }
    ~ProductFile() { QFile::remove(m_path); }
    const QString& name() const { return m_name; }

private:
    QString m_name;
    QString m_path;
};

} // namespace

TEST(ProductInfo, ReadsEveryKey)
{
    nb::test::RegistryTestFolder registry;
    ProductFile file("[Info]\n"
                     "RegistryCompany=Firm\n"
                     "RegistryAppName=Suite\n"
                     "AppName=Norvi\n"
                     "CompanyName=Firm GmbH\n"
                     "Version=3.1.0\n"
                     "SplashBitmapFile=bilder\\splash.bmp\n"
                     "SoftwareID=NRV\n"
                     "DefaultCFG=Demo.cfg\n"
                     "[InfoDlg]\n"
                     "AppName=Norvi Anlagen\n"
                     "EMailText=Schreiben Sie uns\n"
                     "EMailLink=info@example.com\n"
                     "InternetText=Unsere Seite\n"
                     "InternetLink=https://example.com/\n"
                     "Author=A. Autor\n"
                     "Copyright=(c) Firm\n"
                     "Name1=Firm GmbH\n"
                     "Name2=Abteilung\n"
                     "Street=Weg 1\n"
                     "City=12345 Stadt\n"
                     "Phone=+49 1\n"
                     "Fax=+49 2\n");
    const CProductInfo info(file.name());
    EXPECT_TRUE(info.IsValid());
    EXPECT_EQ(info.GetIniFile(), CConfig::GetModuleDirectory() + file.name());
    EXPECT_EQ(info.GetIniFolder(), QString()); // only the file itself is read
    EXPECT_EQ(info.GetRegistryPath(), QString("Software\\Firm\\Suite"));
    EXPECT_EQ(info.GetRegistryPath("Drivers"), QString("Software\\Firm\\Suite\\Drivers"));
    EXPECT_EQ(info.GetSplashBitmapFile(), CConfig::GetModuleDirectory() + "bilder/splash.bmp");
    const std::pair<QString, QString> values[] = {
        {info.GetRegistryCompany(), "Firm"},  {info.GetRegistryAppName(), "Suite"},
        {info.GetAppName(), "Norvi"},         {info.GetCompanyName(), "Firm GmbH"},
        {info.GetVersion(), "3.1.0"},         {info.GetSoftwareID(), "NRV"},
        {info.GetDefaultCfg(), "Demo.cfg"},   {info.GetInfoAppName(), "Norvi Anlagen"},
        {info.GetEMailText(), "Schreiben Sie uns"}, {info.GetEMailLink(), "info@example.com"},
        {info.GetInternetText(), "Unsere Seite"},   {info.GetInternetLink(), "https://example.com/"},
        {info.GetAuthor(), "A. Autor"},       {info.GetCopyright(), "(c) Firm"},
        {info.GetName1(), "Firm GmbH"},       {info.GetName2(), "Abteilung"},
        {info.GetStreet(), "Weg 1"},          {info.GetCity(), "12345 Stadt"},
        {info.GetPhone(), "+49 1"},           {info.GetFax(), "+49 2"},
    };
    for (const auto& [got, expected] : values)
        EXPECT_EQ(got, expected);
    EXPECT_EQ(CProductInfo::GetProgramFileName(), QCoreApplication::applicationFilePath());
}

TEST(ProductInfo, ValidOnlyWithARegistryCompany)
{
    nb::test::RegistryTestFolder registry;
    struct Case {
        const char* text;
        bool valid;
        const char* path;
    } cases[] = {
        {"[Info]\nRegistryAppName=Suite\nAppName=Norvi\nCompanyName=Firm\nVersion=1\n", false, "Software\\\\Suite"},
        {"[Info]\nRegistryCompany=\nRegistryAppName=Suite\n", false, "Software\\\\Suite"},
        {"[Info]\nRegistryCompany=Firm\n", true, "Software\\Firm\\"},
        {"[info]\nregistrycompany=Firm\nregistryappname=Suite\n", true, "Software\\Firm\\Suite"},
    };
    for (const Case& c : cases) {
        ProductFile file(c.text);
        const CProductInfo info(file.name());
        EXPECT_EQ(info.IsValid(), c.valid) << c.text;
        EXPECT_EQ(info.GetRegistryPath(), QString(c.path)) << c.text;
        EXPECT_EQ(info.GetSplashBitmapFile(), CConfig::GetModuleDirectory()) << c.text;
    }
    const CProductInfo missing("NoSuchProductFile.ini");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetAppName(), QString());
}

TEST(ProductInfo, TheDemonstrationInstallation)
{
    nb::test::RegistryTestFolder registry;
    QFile demo(QStringLiteral(NB_TEST_FIXTURES "/../../demo/INSTALL.INI"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QByteArray text = demo.readAll();
    text.replace("\r\n", "\n");
    ProductFile file(text);
    const CProductInfo info(file.name());
    EXPECT_TRUE(info.IsValid());
    EXPECT_EQ(info.GetRegistryPath(), QString("Software\\Norvi\\Main"));
    EXPECT_EQ(info.GetDefaultCfg(), QString("Demo.cfg"));
    EXPECT_EQ(info.GetSoftwareID(), QString());
    EXPECT_EQ(info.GetStreet(), QString::fromUtf8("Musterstraße 1")); // Windows-1252 in the file
}
