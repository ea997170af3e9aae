// The library as the main program uses it: registered under its name, loaded with dlopen and
// driven through the protocol object; the call itself needs the connect dialog, which the other
// tests drive.
#include "DriverTestSupport.h"
#include "SerialTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

const QString kLintrave = QStringLiteral(NB_LINTRAVE);
const QString kDrivers = kProductKey + QStringLiteral("\\Drivers");

class LintraveModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.write(QStringLiteral("INSTALL.INI"), kInstallIni);
        m_library = m_folder.copy(kLintrave);
    }

    RegistryFolder m_registry;
    DriverFolder m_folder;
    QString m_library;
};

TEST_F(LintraveModuleTest, RegistersAsModemAndMakesModemObjects)
{
    LoadedDriver driver(m_library);
    ASSERT_TRUE(driver.loaded());
    EXPECT_EQ(driver.registerServer(), kRegOk);
    EXPECT_EQ(RegistryFolder::text(RegLayer::System, kDrivers, QStringLiteral("Modem")), m_library);

    DriverObject object(driver.create(1));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetDescription(), QStringLiteral("Modem"));
    object->AfterNew();
    EXPECT_EQ(object->IsConnected(), 0);
    EXPECT_EQ(object->Disconnect(), 0) << "nothing to hang up";
    // Off the GUI thread no dialog shows and no call is set up.
    int result = 0;
    std::thread([&] { result = object->Connect(); }).join();
    EXPECT_EQ(result, -1);
    object->BeforeDelete();
    object.reset();

    EXPECT_EQ(driver.unregisterServer(), kRegOk);
    EXPECT_TRUE(RegistryFolder::text(RegLayer::System, kDrivers, QStringLiteral("Modem")).isNull());
}

} // namespace
