// regdriver registers a driver library into the registry the environment names; the program
// then finds the library by its registry name, loads it and drives it.
#include "DriverTestSupport.h"
#include "EventRecordTable.h"
#include "ProductInfo.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace nb;
using namespace nb::test;

namespace {

const QString kRegDriver = QStringLiteral(NB_REGDRIVER);
const QString kPescary = QStringLiteral(NB_PESCARY);

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun regdriver(const QStringList& arguments)
{
    QProcess p;
    p.setProgram(kRegDriver);
    p.setArguments(arguments);
    p.start();
    EXPECT_TRUE(p.waitForFinished(60000));
    ToolRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The main program's lookup: the value of the registry name under the product key's "Drivers",
// the product key from the INSTALL.INI beside the program (here the test program).
QString driverPath(const QString& registryName)
{
    const CProductInfo info;
    EXPECT_TRUE(info.IsValid());
    RegValue v;
    if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, info.GetRegistryPath(QStringLiteral("Drivers")), registryName, v)
        != ERROR_SUCCESS)
        return QString();
    return v.text();
}

class RegDriverTest : public ::testing::Test {
protected:
    RegistryFolder m_registry;
};

TEST_F(RegDriverTest, RegisteredPescaryIsLoadedByItsRegistryNameAndDriven)
{
    RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Drivers"),
                        RegValue::fromString(QStringLiteral("Direkt"), QStringLiteral("/opt/norvi/libVostrel.so")));
    const ToolRun reg = regdriver({kPescary});
    ASSERT_EQ(reg.exitCode, 0) << reg.err.toStdString();
    EXPECT_TRUE(reg.out.contains(QStringLiteral("registered"))) << reg.out.toStdString();

    const QString path = driverPath(QStringLiteral("Demo"));
    // The library records its own file with every link resolved.
    ASSERT_EQ(path, QFileInfo(kPescary).canonicalFilePath());
    {
        LoadedDriver driver(path);
        ASSERT_TRUE(driver.loaded());
        DriverObject p(driver.create(0));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetDescription(), QStringLiteral("Demo"));
        p->AfterNew();
        EXPECT_EQ(p->IsConnected(), 0);
        ASSERT_EQ(p->Connect(), 0);
        EXPECT_EQ(p->IsConnected(), 1);

        EXPECT_EQ(p->WriteInteger(2, 501, 0x1234, 0), 0);
        int value = 77;
        EXPECT_EQ(p->ReadInteger(2, 501, &value), 0);
        EXPECT_EQ(value, 77);
        uint16_t words[69];
        std::fill(std::begin(words), std::end(words), 0xBEEF);
        EXPECT_EQ(p->ReadBlock(2, 900, words, 69), 0);
        EXPECT_EQ(words[68], 0xBEEF);
        EventRecordTable table(10);
        EXPECT_EQ(p->ReadEventMemory(2, 2000, &table, 10), 0);
        EXPECT_EQ(table.GetCount(), 0);

        EXPECT_EQ(p->Disconnect(), 0);
        EXPECT_EQ(p->IsConnected(), 0);
        p->BeforeDelete();
    }

    const ToolRun unreg = regdriver({QStringLiteral("-u"), kPescary});
    ASSERT_EQ(unreg.exitCode, 0) << unreg.err.toStdString();
    EXPECT_TRUE(driverPath(QStringLiteral("Demo")).isNull());
    // Nothing else under "Drivers" goes with it.
    EXPECT_EQ(driverPath(QStringLiteral("Direkt")), QStringLiteral("/opt/norvi/libVostrel.so"));

    const ToolRun again = regdriver({QStringLiteral("--unregister"), kPescary});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains(QStringLiteral("was not registered"))) << again.out.toStdString();
}

TEST_F(RegDriverTest, RelativePathsAreRegisteredInFull)
{
    QProcess p;
    p.setProgram(kRegDriver);
    p.setArguments({QFileInfo(kPescary).fileName()});
    p.setWorkingDirectory(QFileInfo(kPescary).absolutePath());
    p.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QString library = QFileInfo(kPescary).canonicalFilePath();
    ASSERT_FALSE(library.isEmpty()) << kPescary.toStdString();
    EXPECT_EQ(driverPath(QStringLiteral("Demo")), library);
}

TEST_F(RegDriverTest, RefusesWhatItCannotRegister)
{
    struct Case {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {"no library named", {}, 1, "name one driver library"},
        {"two libraries", {kPescary, kPescary}, 1, "name one driver library"},
        {"unknown option", {QStringLiteral("--all"), kPescary}, 1, "Unknown option"},
        {"missing file", {QStringLiteral("/nonexistent/libNone.so")}, 2, "no such file"},
        {"not a library", {QStringLiteral(NB_BINARY_DIR "/bin/INSTALL.INI")}, 2, "cannot be loaded"},
        {"no driver", {QStringLiteral(NB_BINARY_DIR "/fixtures/libVersionFixture3_1.so")}, 3, "no driver library"},
    };
    for (const Case& c : cases) {
        const ToolRun r = regdriver(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << c.what << ": " << r.err.toStdString();
    }
}

TEST_F(RegDriverTest, ARegistryItCannotWriteIsAFailure)
{
    QFile blocker(m_registry.path() + QStringLiteral("/system"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ToolRun r = regdriver({kPescary});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(r.err.contains(QStringLiteral("was not registered"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("NB_REGISTRY_DIR"))) << r.err.toStdString();
}

} // namespace
