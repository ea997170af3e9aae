// The shell of a driver library, seen from outside as the main program sees it: libraries loaded
// with dlopen from folders of their own, each with its INSTALL.INI.
#include "DriverTestSupport.h"
#include "FrameProtocol.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace nb;
using namespace nb::test;

namespace {

const QString kTestDriver = QStringLiteral(NB_TEST_DRIVER);
const QString kPescary = QStringLiteral(NB_PESCARY);
const QString kLanguageLibrary = QStringLiteral(NB_DRIVER_LANGUAGE);
const QString kOldLanguageLibrary = QStringLiteral(NB_BINARY_DIR "/fixtures/libVersionFixture3_0.so");
const QString kTestDriverKey = kProductKey + QStringLiteral("\\TestDriver");
const QString kPescaryKey = kProductKey + QStringLiteral("\\Pescary");
const QString kDrivers = kProductKey + QStringLiteral("\\Drivers");

constexpr int kTimeout = -1013;

using RequestCount = int (*)();

class DriverShellTest : public ::testing::Test {
protected:
    // The test driver installed in a folder of its own.
    QString installTestDriver(DriverFolder& folder, const QByteArray& installIni = kInstallIni)
    {
        if (!installIni.isNull())
            folder.write(QStringLiteral("INSTALL.INI"), installIni);
        return folder.copy(kTestDriver);
    }

    static void setDWord(const QString& key, const QString& name, quint32 value)
    {
        RegistryFolder::set(RegLayer::User, key, RegValue::fromDWord(name, value));
    }

    RegistryFolder m_registry;
};

TEST_F(DriverShellTest, ExportsTheInterfaceAndNothingOfItsOwnCode)
{
    DriverFolder folder;
    LoadedDriver driver(installTestDriver(folder));
    ASSERT_TRUE(driver.loaded());
    for (const char* name : {"GetDriverObject", "DllRegisterServer", "DllUnregisterServer",
                             // the error-report functions, under their decorated names
                             "_ZN2nb14NBGetErrorModeEv", "_ZN2nb14NBSetErrorModeEi", "_ZN2nb21NBGetLastErrorMessageEv",
                             "_ZN2nb13NBReportErrorEPKNS_10CExceptionE", "_ZN2nb13NBReportErrorERKNS_10CExceptionE",
                             "_ZN2nb18NBSetErrorFileNameEPKc", "_ZN2nb16_NBExSetFileLineEPci"})
        EXPECT_NE(driver.symbol(name), nullptr) << name;
    // The utility code stays the library's own.
    for (const char* name : {"_ZN2nb12GetLogSystemEv", "_ZN2nb13CDriverModule7StartupEv",
                             "_ZN2nb16ProtocolSettings10GetCurrentEv", "_ZN2nb8ThisDriverEv"})
        EXPECT_EQ(driver.symbol(name), nullptr) << name;
}

TEST_F(DriverShellTest, StartsOnceOnTheFirstObject)
{
    setDWord(kTestDriverKey, QStringLiteral("LogLevel"), 3);
    DriverFolder folder;
    LoadedDriver driver(installTestDriver(folder));
    const QString log = folder.file(QStringLiteral("TestDriver.log"));
    // Loading alone starts nothing.
    EXPECT_FALSE(QFile::exists(log));

    DriverObject first(driver.create(0));
    ASSERT_NE(first, nullptr);
    // A driver's log has its title line but no start line.
    EXPECT_EQ(readFile(log), QByteArray("TestDriver Log File\r\n"));
    EXPECT_EQ(first->GetDescription(), QStringLiteral("Testtreiber"));

    ASSERT_TRUE(QFile::remove(log));
    DriverObject second(driver.create(1));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(first->GetUseEcho(), 0);
    EXPECT_EQ(second->GetUseEcho(), 1);
}

TEST_F(DriverShellTest, NoObjectWithoutProductInformation)
{
    struct Case {
        const char* what;
        QByteArray installIni; // null: no file
    } cases[] = {
        {"no INSTALL.INI", QByteArray()},
        {"no RegistryCompany", "[Info]\r\nRegistryAppName=Main\r\nAppName=Norvi\r\n"},
    };
    for (const Case& c : cases) {
        DriverFolder folder;
        LoadedDriver driver(installTestDriver(folder, c.installIni));
        testing::internal::CaptureStderr();
        EXPECT_EQ(DriverObject(driver.create(0)), nullptr) << c.what;
        // The start-up is not tried again, and the box shows once.
        EXPECT_EQ(DriverObject(driver.create(0)), nullptr) << c.what;
        EXPECT_EQ(driver.registerServer(), kRegStartupFailed) << c.what;
        const QString shown = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(shown.count(QStringLiteral("The product information file ist not available. Please reinstall "
                                             "your application.")),
                  1)
            << c.what << ": " << shown.toStdString();
        EXPECT_TRUE(RegistryFolder::text(RegLayer::System, kDrivers, QStringLiteral("Test")).isNull()) << c.what;
    }
}

TEST_F(DriverShellTest, LanguageLibraryMustBeRecentEnough)
{
    struct Case {
        const char* what;
        QString library;     // copied into the driver's folder as copyAs (its own name when empty); empty: none
        QString copyAs;
        QString entry;       // the "Languages" value; null: none
        bool starts;
        QString description; // with a started driver
        const char* message; // on stderr, with a refused one
        bool installationFault;
        bool realDriver = false; // a driver of the program, whose string table the box's text is from
    } cases[] = {
        {"no language", QString(), QString(), QString(), true, QStringLiteral("Testtreiber"), nullptr, false},
        {"version 3.1", kLanguageLibrary, QString(), QStringLiteral("libDriverLanguage.so,7"), true,
         QStringLiteral("Test driver (language library)"), nullptr, false},
        {"version 3.0", kOldLanguageLibrary, QString(), QStringLiteral("libVersionFixture3_0.so,7"), false, QString(),
         "--> Version validation.", true},
        {"no Languages entry", kLanguageLibrary, QString(), QString(), false, QString(), "--> Required file does not exist.",
         true},
        // The rule of the program itself: anywhere inside the folder, nothing outside it.
        {"in a folder below the driver's", kLanguageLibrary, QStringLiteral("lang/libDriverLanguage.so"),
         QStringLiteral("lang\\libDriverLanguage.so,7"), true, QStringLiteral("Test driver (language library)"), nullptr,
         false},
        {"outside the driver's folder", QString(), QString(), kLanguageLibrary + QStringLiteral(",7"), false, QString(),
         "muss im Programmverzeichnis", false, true},
        {"climbing out of the driver's folder", kLanguageLibrary, QStringLiteral("lang/libDriverLanguage.so"),
         QStringLiteral("lang\\..\\..\\libDriverLanguage.so,7"), false, QString(), "muss im Programmverzeichnis", false,
         true},
    };
    for (const Case& c : cases) {
        RegistryFolder registry;
        DriverFolder folder;
        const QString lib = c.realDriver ? (folder.write(QStringLiteral("INSTALL.INI"), kInstallIni), folder.copy(kPescary))
                                         : installTestDriver(folder);
        QString languageFile;
        if (!c.library.isEmpty()) {
            if (!c.copyAs.isEmpty())
                QDir().mkpath(QFileInfo(folder.file(c.copyAs)).path());
            languageFile = folder.copy(c.library, c.copyAs);
        }
        if (!c.library.isEmpty() || !c.entry.isNull())
            RegistryFolder::set(RegLayer::User, kProductKey,
                                RegValue::fromString(QStringLiteral("Language"), QStringLiteral("Deutsch")));
        if (!c.entry.isNull())
            RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Languages"),
                                RegValue::fromString(QStringLiteral("Deutsch"), c.entry));

        {
            LoadedDriver driver(lib);
            testing::internal::CaptureStderr();
            DriverObject object(driver.create(0));
            const std::string shown = testing::internal::GetCapturedStderr();
            EXPECT_EQ(object != nullptr, c.starts) << c.what << ": " << shown;
            if (object) {
                EXPECT_EQ(object->GetDescription(), c.description) << c.what;
            }
            if (c.message) {
                EXPECT_EQ(shown.find("Installation Fault !") != std::string::npos, c.installationFault)
                    << c.what << ": " << shown;
                EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << ": " << shown;
            }
        }
        // The driver's shut-down freed the language library again; one outside was never loaded.
        for (const QString& file : {languageFile, kLanguageLibrary}) {
            if (!file.isEmpty()) {
                EXPECT_EQ(dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_NOLOAD), nullptr) << c.what;
            }
        }
    }
}

TEST_F(DriverShellTest, RegistrationWritesAndDeletesItsOwnValue)
{
    RegistryFolder::set(RegLayer::System, kDrivers,
                        RegValue::fromString(QStringLiteral("HB7 - RS232"), QStringLiteral("/opt/norvi/libSaphet.so")));
    DriverFolder folder;
    const QString lib = installTestDriver(folder);
    LoadedDriver driver(lib);

    ASSERT_EQ(driver.registerServer(), kRegOk);
    EXPECT_EQ(RegistryFolder::text(RegLayer::System, kDrivers, QStringLiteral("Test")), lib);
    // Where the program reads it: the system layer, through the merged view.
    RegValue value;
    ASSERT_EQ(RegistryStore::queryValue(HKEY_LOCAL_MACHINE, kDrivers, QStringLiteral("Test"), value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_SZ);
    EXPECT_EQ(value.text(), lib);
    EXPECT_TRUE(RegistryFolder::text(RegLayer::User, kDrivers, QStringLiteral("Test")).isNull());

    ASSERT_EQ(driver.unregisterServer(), kRegOk);
    EXPECT_TRUE(RegistryFolder::text(RegLayer::System, kDrivers, QStringLiteral("Test")).isNull());
    EXPECT_EQ(RegistryFolder::text(RegLayer::System, kDrivers, QStringLiteral("HB7 - RS232")),
              QStringLiteral("/opt/norvi/libSaphet.so"));
    EXPECT_EQ(driver.unregisterServer(), kRegNotRegistered);
}

TEST_F(DriverShellTest, RegistrationThatCannotWriteReportsFailure)
{
    // A system layer that cannot be written, whoever runs the test.
    QFile blocker(m_registry.path() + QStringLiteral("/system"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    DriverFolder folder;
    LoadedDriver driver(installTestDriver(folder));
    EXPECT_EQ(driver.registerServer(), kRegRegistryFailed);
    EXPECT_EQ(driver.unregisterServer(), kRegNotRegistered);
}

TEST_F(DriverShellTest, TwoDriversKeepTheirOwnLogAndSettings)
{
    // One plant file for both: the test driver's section fails every read after two retries.
    QTemporaryDir plantDir;
    const QString plant = plantDir.filePath(QStringLiteral("anlage.cfg"));
    {
        QFile f(plant);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[TestDriver]\r\nWriteReply=2\r\nReadError=-1013\r\n");
    }
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), plant));
    setDWord(kTestDriverKey, QStringLiteral("LogLevel"), 3);
    setDWord(kPescaryKey, QStringLiteral("LogLevel"), 3);

    DriverFolder testFolder;
    LoadedDriver testDriver(installTestDriver(testFolder));
    DriverFolder demoFolder;
    demoFolder.write(QStringLiteral("INSTALL.INI"), kInstallIni);
    LoadedDriver demo(demoFolder.copy(kPescary));
    auto requests = reinterpret_cast<RequestCount>(testDriver.symbol("TestDriverRequestCount"));
    ASSERT_NE(requests, nullptr);

    DriverObject test(testDriver.create(0));
    DriverObject pescary(demo.create(0));
    ASSERT_NE(test, nullptr);
    ASSERT_NE(pescary, nullptr);
    // Each library publishes its settings for its own request loop only.
    test->AfterNew();
    pescary->AfterNew();

    auto attempts = [&] {
        const int before = requests();
        int value = 0;
        EXPECT_EQ(test->ReadInteger(9, 100, &value), kTimeout);
        return requests() - before;
    };
    EXPECT_EQ(attempts(), 3);
    int value = 0x4321;
    EXPECT_EQ(pescary->ReadInteger(7, 100, &value), 0);
    EXPECT_EQ(value, 0x4321);
    pescary->BeforeDelete();
    EXPECT_EQ(attempts(), 3);

    uint16_t words[4] = {};
    EXPECT_EQ(pescary->ReadBlock(7, 900, words, 4), 0);
    EXPECT_EQ(test->ReadBlock(9, 900, words, 4), kTimeout);
    test->BeforeDelete();

    // Each log lies beside its library and holds its own requests only.
    const QByteArray demoLog = readFile(demoFolder.file(QStringLiteral("Pescary.log")));
    const QByteArray testLog = readFile(testFolder.file(QStringLiteral("TestDriver.log")));
    EXPECT_TRUE(demoLog.startsWith("Pescary Log File\r\n")) << demoLog.constData();
    EXPECT_TRUE(testLog.startsWith("TestDriver Log File\r\n")) << testLog.constData();
    EXPECT_TRUE(demoLog.contains("ReadBlock - write message DeviceNr=7")) << demoLog.constData();
    EXPECT_FALSE(demoLog.contains("DeviceNr=9")) << demoLog.constData();
    EXPECT_TRUE(testLog.contains("ReadBlock - write message DeviceNr=9")) << testLog.constData();
    EXPECT_FALSE(testLog.contains("DeviceNr=7")) << testLog.constData();
}

TEST_F(DriverShellTest, TestDriverBehavesAsItsSettingsSay)
{
    QTemporaryDir plantDir;
    const QString plant = plantDir.filePath(QStringLiteral("anlage.cfg"));
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), plant));
    auto usePlant = [&](const QByteArray& section) {
        QFile f(plant);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[TestDriver]\r\nWriteReply=1\r\n" + section);
    };
    DriverFolder folder;
    LoadedDriver driver(installTestDriver(folder));

    struct Case {
        const char* section; // read again at Connect
        int connect;
        int isConnected;
        int write;   // WriteInteger(3, 501, 0x1234)
        int read;    // ReadInteger(3, 501) afterwards
        int value;   // what that read delivered
        int block;   // ReadBlock(3, 900, 2 words)
    } cases[] = {
        {"", 0, 1, 0, 0, 0x1234, 0},
        {"ConnectedState=2\r\n", 0, 2, 0, 0, 0x1234, 0},
        {"EchoOffset=1\r\n", 0, 1, CProtocol::kEchoMismatch, 0, 0x1234, 0},
        {"WriteError=-5\r\n", 0, 1, -5, 0, 3 * 1000 + 501, 0},
        {"ReadError=-1013\r\n", 0, 1, 0, kTimeout, 0, kTimeout},
        {"AnsweringDevice=4\r\n", 0, 1, CFrameProtocol::kWrongAnswer, CFrameProtocol::kWrongAnswer, 0,
         CProtocol::kBlockFromOtherDevice},
        {"ConnectResult=-7\r\n", -7, 0, 0, 0, 0x1234, 0},
    };
    for (const Case& c : cases) {
        DriverObject fresh(driver.create(1));
        ASSERT_NE(fresh, nullptr);
        usePlant(c.section);
        fresh->AfterNew();
        EXPECT_EQ(fresh->Connect(), c.connect) << c.section;
        EXPECT_EQ(fresh->IsConnected(), c.isConnected) << c.section;
        EXPECT_EQ(fresh->WriteInteger(3, 501, 0x1234, 0), c.write) << c.section;
        int value = 0;
        EXPECT_EQ(fresh->ReadInteger(3, 501, &value), c.read) << c.section;
        EXPECT_EQ(value, c.value) << c.section;
        uint16_t words[2] = {0xAAAA, 0xAAAA};
        EXPECT_EQ(fresh->ReadBlock(3, 900, words, 2), c.block) << c.section;
        if (c.block == 0) {
            EXPECT_EQ(words[0], 3900);
            EXPECT_EQ(words[1], 3901);
        } else {
            EXPECT_EQ(words[0], 0xAAAA);
        }
        fresh->BeforeDelete();
    }
}

TEST_F(DriverShellTest, PescaryOutsideAWindowedProgram)
{
    DriverFolder folder;
    folder.write(QStringLiteral("INSTALL.INI"), kInstallIni);
    LoadedDriver demo(folder.copy(kPescary));
    // Asked without echo check, it checks echoes all the same.
    DriverObject p(demo.create(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetUseEcho(), 1);
    EXPECT_EQ(p->GetDescription(), QStringLiteral("Demo"));
    // No windows in this process, so no dialog.
    EXPECT_EQ(p->EditProperties(), -1);
}

} // namespace
