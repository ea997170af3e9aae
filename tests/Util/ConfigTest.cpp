#include "Config.h"

#include "RegistryTestFolder.h"
#include "ScopedEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

using namespace nb;
using nb::test::RegistryTestFolder;

namespace {

const QString kProduct = QStringLiteral("Software\\Firm\\Suite");

class ConfigTest : public ::testing::Test {
protected:
    QString writeIni(const QString& name, const QByteArray& text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray crlf = text;
        crlf.replace("\n", "\r\n");
        f.write(crlf);
        return path;
    }
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    RegistryTestFolder m_registry;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ConfigTest, WithoutAnIniFileReadsGiveDefaultsAndWritesFail)
{
    CConfig config(kProduct, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(config.GetIniFile(), QString());
    EXPECT_EQ(config.GetIniInt("ComIdleSleep", 100, "global"), 100);
    EXPECT_EQ(config.GetIniString("ComDriver", "Demo", "global"), QString("Demo"));
    EXPECT_EQ(config.GetIniDouble("LogoX", 0.2), 0.2);
    QStringList keys{"stale"};
    EXPECT_EQ(config.GetIniKeys(keys, "global"), 0);
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_FALSE(config.WriteIniString("ComDriver", "Demo", "global"));
    EXPECT_FALSE(config.WriteIniMap(std::map<int, int>{{1, 2}}, "Map"));
    EXPECT_EQ(config.GetIniPath("File", "x.opt", "Options"), QString("x.opt"));
}

TEST_F(ConfigTest, TypedIniReads)
{
    const QString plant = writeIni("Anlage.cfg", "[global]\n"
                                                 "Caption=  Werk 1  \n"
                                                 "Long=" + QByteArray(300, 'x') + "\n"
                                                 "Sleep=250ms\n"
                                                 "Bad=abc\n"
                                                 "Ratio=2.75\n"
                                                 "Comma=2,5\n"
                                                 "Neg=-1.5e1\n"
                                                 "[]\n"
                                                 "logo=firma.bmp\n");
    CConfig config(kProduct, HKEY_LOCAL_MACHINE);
    config.SetIniFile(plant);
    EXPECT_EQ(config.GetIniFile(), plant);
    EXPECT_EQ(config.GetIniFolder(), m_dir.path() + "/");
    EXPECT_EQ(config.GetIniString("caption", "", "GLOBAL"), QString("Werk 1"));
    EXPECT_EQ(config.GetIniString("Long", "", "global"), QString(259, 'x'));
    EXPECT_EQ(config.GetIniString("logo", "none"), QString("firma.bmp")); // the section with the empty name
    struct IntCase {
        const char* key;
        int expected;
    } ints[] = {{"Sleep", 250}, {"Bad", 0}, {"Missing", -7}, {"Neg", -1}};
    for (const auto& c : ints)
        EXPECT_EQ(config.GetIniInt(c.key, -7, "global"), c.expected) << c.key;
    struct DoubleCase {
        const char* key;
        double expected;
    } doubles[] = {{"Ratio", 2.75}, {"Comma", 2.0}, {"Bad", 0.0}, {"Missing", 3.21}, {"Neg", -15.0}};
    for (const auto& c : doubles)
        EXPECT_DOUBLE_EQ(config.GetIniDouble(c.key, 3.21, "global"), c.expected) << c.key;
}

TEST_F(ConfigTest, EveryKeyOfALongSectionIsSeen)
{
    QByteArray text = "[Map]\n";
    for (int i = 0; i < 300; ++i)
        text += QByteArray::number(1000 + i) + "=" + QByteArray::number(i) + "\n";
    CConfig config(kProduct, HKEY_LOCAL_MACHINE);
    config.SetIniFile(writeIni("map.cfg", text));
    QStringList keys;
    EXPECT_EQ(config.GetIniKeys(keys, "Map"), 300);
    EXPECT_EQ(keys.last(), QString("1299"));
    std::map<int, int> map;
    EXPECT_EQ(config.GetIniMap(map, "Map"), 300);
    EXPECT_EQ(map[1299], 299);
}

TEST_F(ConfigTest, IniMapsAndIntegerWrites)
{
    const QString path = writeIni("plant.cfg", "; Kommentar\n[Ids]\nold=1\n1=70000\n[Rest]\nx=1\n");
    CConfig config(kProduct, HKEY_LOCAL_MACHINE);
    config.SetIniFile(path);
    std::map<quint16, quint16> words;
    EXPECT_EQ(config.GetIniMap(words, "Ids"), 2);
    EXPECT_EQ(words, (std::map<quint16, quint16>{{0, 1}, {1, 4464}}));

    EXPECT_TRUE(config.WriteIniMap(std::map<quint16, quint16>{{3, 30}, {65535, 7}}, "Ids"));
    EXPECT_TRUE(config.WriteIniInt("Hex", 26, "Rest", true));
    EXPECT_TRUE(config.WriteIniInt("Dec", 26, "Rest"));
    EXPECT_TRUE(config.WriteIniInt("NegHex", -26, "Rest", true));
    EXPECT_TRUE(config.WriteIniString("x", QString(), "Rest"));
    EXPECT_EQ(readFile(path), QByteArray("; Kommentar\r\n[Ids]\r\n3=30\r\n65535=7\r\n[Rest]\r\n"
                                         "Hex=0x001A\r\nDec=26\r\nNegHex=0xFFFFFFE6\r\n"));
}

TEST_F(ConfigTest, IniPathsAreAlwaysBelowTheIniFolder)
{
    QDir(m_dir.path()).mkpath("Seiten");
    QFile(m_dir.filePath("Seiten/Bild1.BMP")).open(QIODevice::WriteOnly);
    CConfig config(kProduct, HKEY_LOCAL_MACHINE);
    config.SetIniFile(writeIni("plant.cfg", "[Pages]\nRel=seiten\\bild1.bmp\nAbs=C:\\Daten\\x.bmp\nRoot=/etc/passwd\nNew=neu\\datei.txt\n"));
    const QString dir = m_dir.path() + "/";
    struct Case {
        const char* key;
        QString expected;
    } cases[] = {
        {"Rel", dir + "Seiten/Bild1.BMP"}, // matched without regard to case
        {"Abs", dir + "C:/Daten/x.bmp"},
        {"Root", dir + "etc/passwd"},
        {"New", dir + "neu/datei.txt"},
        {"Missing", dir + "std.opt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config.GetIniPath(c.key, "std.opt", "Pages"), c.expected) << c.key;
}

TEST_F(ConfigTest, RegistryValuesOfEveryWidth)
{
    CConfig config(kProduct, HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(config.SetRegInt("Int", -5));
    EXPECT_TRUE(config.SetRegInt("Unsigned", 4000000000u));
    EXPECT_TRUE(config.SetRegInt("Short", qint16(-1)));
    EXPECT_TRUE(config.SetRegInt("Word", quint16(0xBEEF)));
    EXPECT_TRUE(config.SetRegDWord("Big", 0x12345));
    EXPECT_TRUE(config.SetRegInt64("Int64", -9000000000LL, "Vostrel"));
    EXPECT_TRUE(config.SetRegString("Name", "Text", "Sub"));

    CRegistryKey& key = config.RegistryKey();
    EXPECT_EQ(key.GetDWord("", "Short", 0), 0xFFFFu); // zero-extended
    int i = 0;
    EXPECT_EQ(config.GetRegInt("Int", &i, 0), -5);
    EXPECT_EQ(i, -5);
    unsigned u = 0;
    EXPECT_EQ(config.GetRegInt("Unsigned", &u, 0u), 4000000000u);
    qint16 s = 0;
    EXPECT_EQ(config.GetRegInt("Short", &s, qint16(0)), -1);
    quint16 w = 0;
    EXPECT_EQ(config.GetRegInt("Big", &w, quint16(0)), 0x2345);
    EXPECT_EQ(w, 0x2345);
    EXPECT_EQ(config.GetRegInt("Missing", 750), 750);
    qint64 big = 0;
    EXPECT_EQ(config.GetRegInt64("Int64", &big, 0, "Vostrel"), -9000000000LL);
    EXPECT_EQ(config.GetRegInt64("Missing64", nullptr, 123456789012LL, "Vostrel"), 123456789012LL);
    QString text;
    EXPECT_EQ(config.GetRegString("Name", &text, "def", "Sub"), QString("Text"));
    EXPECT_EQ(text, QString("Text"));
    EXPECT_EQ(config.GetRegString("Name", "def"), QString("def")); // the key itself, not "Sub"
}

TEST_F(ConfigTest, ModuleDirectoryOfTheProgramAndOfALibrary)
{
    EXPECT_EQ(CConfig::GetModuleDirectory(), QCoreApplication::applicationDirPath() + "/");

    // A library in a folder of its own finds that folder and the INSTALL.INI in it.
    QTemporaryDir elsewhere;
    const QString lib = elsewhere.filePath(QFileInfo(NB_CONFIG_MODULE).fileName());
    ASSERT_TRUE(QFile::copy(NB_CONFIG_MODULE, lib));
    QFile ini(elsewhere.filePath("install.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Info]\r\nRegistryCompany=Firm\r\nRegistryAppName=Suite\r\nAppName=Treiber\r\n");
    ini.close();

    void* handle = dlopen(QFile::encodeName(lib).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Report = void (*)(QString*, QString*, QString*, QString*);
    auto report = reinterpret_cast<Report>(dlsym(handle, "configModuleReport"));
    ASSERT_NE(report, nullptr);
    QString dir, file, registryPath, appName;
    report(&dir, &file, &registryPath, &appName);
    dlclose(handle);
    EXPECT_EQ(dir, elsewhere.path() + "/");
    EXPECT_EQ(file, lib);
    EXPECT_EQ(registryPath, QString("Software\\Firm\\Suite\\Demo"));
    EXPECT_EQ(appName, QString("Treiber"));
}

TEST_F(ConfigTest, RegisteredOwnerFromTheStoreElseTheAccount)
{
    QString owner = "unchanged", organisation = "unchanged";
    ASSERT_TRUE(GetRegisteredOwner(owner, organisation));
    passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    QString account = QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "").section(',', 0, 0).trimmed();
    if (account.isEmpty())
        account = QString::fromLocal8Bit(pw->pw_name);
    EXPECT_EQ(owner, account);
    EXPECT_EQ(organisation, QString());

    const QString key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    RegistryTestFolder::seed(RegLayer::System, key, RegValue::fromString("RegisteredOwner", "Anlagenbau GmbH"));
    RegistryTestFolder::seed(RegLayer::System, key, RegValue::fromString("RegisteredOrganization", "Werk 2"));
    ASSERT_TRUE(GetRegisteredOwner(owner, organisation));
    EXPECT_EQ(owner, QString("Anlagenbau GmbH"));
    EXPECT_EQ(organisation, QString("Werk 2"));
}

TEST_F(ConfigTest, ShellFoldersFromTheUserFolders)
{
    QFile dirs(m_dir.filePath("user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"/srv/desk\"\nXDG_DOCUMENTS_DIR=\"/srv/Dokumente\"\n");
    dirs.close();
    QString desktop, personal, unknown = "x";
    {
        test::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", m_dir.path());
        GetShellFolder(desktop, "Desktop");
        GetShellFolder(personal, "personal");
        GetShellFolder(unknown, "Startup");
    }
    EXPECT_EQ(desktop, QString("/srv/desk"));
    EXPECT_EQ(personal, QString("/srv/Dokumente"));
    EXPECT_EQ(unknown, QString());
}
