// The library as the main program uses it: registered, found by its name under "Drivers",
// loaded with dlopen and driven against the device simulator.
#include "DirectSimulator.h"
#include "DriverTestSupport.h"
#include "SerialPortMap.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Registering the library records it under its driver name, "Direkt", in the system layer of this
// key, and the test then loads the library from whatever path it finds there.
const QString kDrivers = kProductKey + QStringLiteral("\\Drivers");

TEST(VostrelModuleTest, RegisteredByNameLoadedAndDrivenOverTheCable)
{
    RegistryFolder registry;
    QTemporaryDir plantDir;
    DriverFolder folder;
    DirectSimulator device;
    // The simulator has to run before its device path exists; the port map then ties port 6 to
    // that path, and the Port value 6 under the Vostrel key is what points the driver at it.
    ASSERT_TRUE(device.start()) << device.error().toStdString();
    device.setDevice(2);
    device.setWord(120, 1234);
    device.setWord(900, 0x8001);
    device.setWord(901, 77);
    ASSERT_TRUE(SerialPortMap::setDevicePath(6, device.devicePath()));
    RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Vostrel"), RegValue::fromDWord(QStringLiteral("Port"), 6));
    const QString plant = plantDir.filePath(QStringLiteral("anlage.cfg"));
    QFile f(plant);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The global section chooses the driver named "Direkt", and the other keys keep pauses short,
    // so a request that fails does not hold up the test.
    f.write("[global]\r\nComDriver=Direkt\r\n[Tamvel]\r\nTimeoutRead=2000\r\nTimeoutReadNoAnswer=0\r\n[RS232]\r\nWriteDelay=0\r\n");
    f.close();
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), plant));
    folder.write(QStringLiteral("INSTALL.INI"), kInstallIni);
    const QString library = folder.copy(QStringLiteral(NB_VOSTREL));

    {
        // The installer's LoadedDriver ends with this scope, before the driver is loaded again
        // from the path the registry gives.
        LoadedDriver installer(library);
        ASSERT_TRUE(installer.loaded());
        ASSERT_EQ(installer.registerServer(), kRegOk);
    }
    const QString path = RegistryFolder::text(RegLayer::System, kDrivers, QStringLiteral("Direkt"));
    // Canonical paths are compared, so another spelling of the same copied file still matches.
    ASSERT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(library).canonicalFilePath());

    LoadedDriver driver(path);
    ASSERT_TRUE(driver.loaded());
    // No error-report functions leave this library.
    EXPECT_EQ(driver.symbol("_ZN2nb14NBGetErrorModeEv"), nullptr);
    DriverObject protocol(driver.create(0));
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(protocol->GetDescription(), QStringLiteral("Direkt"));
    protocol->AfterNew();
    EXPECT_EQ(protocol->IsConnected(), 0);
    ASSERT_EQ(protocol->Connect(), 0);
    EXPECT_EQ(protocol->IsConnected(), 1);

    int value = 0;
    // Word 120 was preset to 1234 on device 2; 40000 is above the signed 16-bit range, and the
    // simulator still reads it back as the unsigned word 40000.
    ASSERT_EQ(protocol->ReadInteger(2, 120, &value), 0);
    EXPECT_EQ(value, 1234);
    ASSERT_EQ(protocol->WriteInteger(2, 121, 40000, 0), 0);
    EXPECT_EQ(device.word(121), 40000);
    uint16_t status[2] = {};
    // The two words from 900 arrive in request order, 0x8001 then 77.
    ASSERT_EQ(protocol->ReadBlock(2, 900, status, 2), 0);
    EXPECT_EQ(status[0], 0x8001);
    EXPECT_EQ(status[1], 77);
    EXPECT_EQ(protocol->Disconnect(), 0);
    protocol->BeforeDelete();
}

} // namespace
