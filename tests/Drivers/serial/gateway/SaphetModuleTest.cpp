// The library as the main program uses it: registered under its name, found by that name under
// "Drivers", loaded with dlopen and driven through the protocol object, with the gateway
// simulator on the port its settings name.
#include "DriverTestSupport.h"
#include "KivGatewaySimulator.h"
#include "SerialPortMap.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

const QString kSaphet = QStringLiteral(NB_SAPHET);
const QString kDrivers = kProductKey + QStringLiteral("\\Drivers");
const QString kRegistryName = QStringLiteral("HB7 - RS232");

class SaphetModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_plantDir.isValid());
        ASSERT_TRUE(m_gateway.start()) << m_gateway.error().toStdString();
        m_gateway.addDevice(1);
        m_gateway.addDevice(4);
        m_gateway.setStatus(4, true);
        m_gateway.setWord(4, 120, 1234);
        ASSERT_TRUE(SerialPortMap::setDevicePath(6, m_gateway.devicePath()));
        RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Saphet"),
                            RegValue::fromDWord(QStringLiteral("Port"), 6));
        const QString plant = m_plantDir.filePath(QStringLiteral("anlage.cfg"));
        QFile f(plant);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[global]\r\nComDriver=HB7 - RS232\r\n[HB7]\r\nTimeoutRead=200\r\nTimeoutReadError=1\r\n");
        f.close();
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), plant));
        m_folder.write(QStringLiteral("INSTALL.INI"), kInstallIni);
        m_library = m_folder.copy(kSaphet);
    }

    RegistryFolder m_registry;
    QTemporaryDir m_plantDir;
    DriverFolder m_folder;
    QString m_library;
    sim::KivGatewaySimulator m_gateway;
};

TEST_F(SaphetModuleTest, RegisteredByNameLoadedAndDrivenThroughTheGateway)
{
    {
        LoadedDriver installer(m_library);
        ASSERT_TRUE(installer.loaded());
        ASSERT_EQ(installer.registerServer(), kRegOk);
    }
    const QString path = RegistryFolder::text(RegLayer::System, kDrivers, kRegistryName);
    ASSERT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(m_library).canonicalFilePath());

    LoadedDriver driver(path);
    ASSERT_TRUE(driver.loaded());
    // The library's own code stays inside it.
    EXPECT_EQ(driver.symbol("_ZN2nb11SaphetDriverEv"), nullptr);
    DriverObject protocol(driver.create(0));
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(protocol->GetDescription(), QStringLiteral("Gateway - RS232"));
    protocol->AfterNew();
    EXPECT_EQ(protocol->IsConnected(), 0);
    ASSERT_EQ(protocol->Connect(), 0);
    EXPECT_EQ(protocol->IsConnected(), 2);

    uint16_t status[2] = {};
    ASSERT_EQ(protocol->ReadBlock(4, 900, status, 2), 0);
    EXPECT_EQ(status[0], 0x8003);
    EXPECT_EQ(protocol->IsConnected(), 1);

    int value = 0;
    ASSERT_EQ(protocol->ReadInteger(4, 120, &value), 0);
    EXPECT_EQ(value, 1234);
    ASSERT_EQ(protocol->WriteInteger(4, 121, 40000, 0), 0);
    EXPECT_EQ(m_gateway.word(4, 121), 40000);
    // A device the gateway does not reach, and one that does not answer: failures, not values.
    EXPECT_EQ(protocol->ReadInteger(9, 120, &value), 170);
    m_gateway.injectFault(sim::KivGatewaySimulator::Fault::Silence, 1);
    EXPECT_EQ(protocol->ReadInteger(4, 120, &value), 232);
    EXPECT_EQ(m_gateway.requests().front(), "KIVR4900+00002" + sim::KivGatewaySimulator::checkString("R4900+00002"));

    EXPECT_EQ(protocol->Disconnect(), 0);
    EXPECT_EQ(protocol->IsConnected(), 0);
    EXPECT_EQ(protocol->Disconnect(), -12);

    // Deleted while connected, as the program may do: the port is free again.
    ASSERT_EQ(protocol->Connect(), 0);
    protocol->BeforeDelete();
    protocol.reset();
    {
        DriverObject again(driver.create(0));
        again->AfterNew();
        EXPECT_EQ(again->Connect(), 0);
        again->BeforeDelete();
    }

    EXPECT_EQ(driver.unregisterServer(), kRegOk);
    EXPECT_TRUE(RegistryFolder::text(RegLayer::System, kDrivers, kRegistryName).isNull());
}

} // namespace
