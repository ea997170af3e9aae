#include "PseudoTerminal.h"
#include "RegistryStore.h"
#include "SerialPortMap.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace nb;

namespace {

class SerialPortMapTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        RegistryStore::deleteKey(HKEY_LOCAL_MACHINE, SerialPortMap::kKey);
        RegistryStore::deleteKey(RegLayer::System, HKEY_LOCAL_MACHINE, SerialPortMap::kKey);
    }
    static void list(const QString& device, const QString& port)
    {
        ASSERT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, SerialPortMap::kKey, RegValue::fromString(device, port)),
                  ERROR_SUCCESS);
    }
};

TEST_F(SerialPortMapTest, PortsTheKeyDoesNotListAreTheStandardLines)
{
    EXPECT_EQ(SerialPortMap::devicePath(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(SerialPortMap::devicePath(9), QStringLiteral("/dev/ttyS8"));
    EXPECT_EQ(SerialPortMap::devicePath(0), QString());
    EXPECT_EQ(SerialPortMap::devicePath(-3), QString());
    EXPECT_EQ(SerialPortMap::portName(12), QStringLiteral("COM12"));
}

TEST_F(SerialPortMapTest, TheKeyListsDevicesByPathAsWindowsListsThem)
{
    list(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("com3"));
    list(QStringLiteral("relative/tty"), QStringLiteral("COM4"));
    list(QStringLiteral("/dev/ttyACM0"), QStringLiteral("COM31"));
    RegistryStore::setValue(HKEY_LOCAL_MACHINE, SerialPortMap::kKey, RegValue::fromDWord(QStringLiteral("/dev/x"), 5));

    EXPECT_EQ(SerialPortMap::devicePath(3), QStringLiteral("/dev/ttyUSB0"));
    // Only absolute paths name devices; COM31 is not COM3.
    EXPECT_EQ(SerialPortMap::devicePath(4), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(SerialPortMap::devicePath(31), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(SerialPortMap::devicePath(5), QStringLiteral("/dev/ttyS4"));
}

TEST_F(SerialPortMapTest, SettingAPortReplacesWhatItListedBefore)
{
    list(QStringLiteral("/dev/old"), QStringLiteral("COM2"));
    list(QStringLiteral("/dev/other"), QStringLiteral("COM7"));
    ASSERT_TRUE(SerialPortMap::setDevicePath(2, QStringLiteral("/dev/pts/9")));
    EXPECT_EQ(SerialPortMap::devicePath(2), QStringLiteral("/dev/pts/9"));
    RegValue v;
    EXPECT_NE(RegistryStore::queryValue(HKEY_LOCAL_MACHINE, SerialPortMap::kKey, QStringLiteral("/dev/old"), v),
              ERROR_SUCCESS);

    EXPECT_FALSE(SerialPortMap::setDevicePath(2, QStringLiteral("pts/9")));
    EXPECT_FALSE(SerialPortMap::setDevicePath(0, QStringLiteral("/dev/pts/9")));

    ASSERT_TRUE(SerialPortMap::removePort(2));
    EXPECT_EQ(SerialPortMap::devicePath(2), QStringLiteral("/dev/ttyS1"));
    EXPECT_EQ(SerialPortMap::devicePath(7), QStringLiteral("/dev/other"));
    EXPECT_TRUE(SerialPortMap::removePort(2));
}

TEST_F(SerialPortMapTest, PseudoTerminalsThatAreGoneAreDropped)
{
    sim::PseudoTerminal live;
    ASSERT_TRUE(live.open()) << live.error().toStdString();
    // A number far above any pseudo-terminal this machine has open.
    const QString gone = QStringLiteral("/dev/pts/987654");
    list(gone, QStringLiteral("COM6"));
    list(live.slavePath(), QStringLiteral("COM5"));
    // Unplugged now, perhaps back later.
    list(QStringLiteral("/dev/ttyUSB77"), QStringLiteral("COM8"));
    // Not the user's to drop.
    ASSERT_EQ(RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, SerialPortMap::kKey,
                                      RegValue::fromString(QStringLiteral("/dev/pts/987653"), QStringLiteral("COM7"))),
              ERROR_SUCCESS);

    EXPECT_EQ(SerialPortMap::removeStalePseudoTerminals(), QStringList{QStringLiteral("COM6")});
    EXPECT_EQ(SerialPortMap::devicePath(6), QStringLiteral("/dev/ttyS5"));
    EXPECT_EQ(SerialPortMap::devicePath(5), live.slavePath());
    EXPECT_EQ(SerialPortMap::devicePath(8), QStringLiteral("/dev/ttyUSB77"));
    EXPECT_EQ(SerialPortMap::devicePath(7), QStringLiteral("/dev/pts/987653"));
    EXPECT_TRUE(SerialPortMap::removeStalePseudoTerminals().isEmpty());

    // Once its terminal is closed, the live one goes the same way. Another process may get the
    // same number at once, so the test says which terminals are there.
    const QString path = live.slavePath();
    live.close();
    const auto present = [&](const QString& p) { return p != path && QFileInfo(p).exists(); };
    EXPECT_EQ(SerialPortMap::removeStalePseudoTerminals(present), QStringList{QStringLiteral("COM5")});
    EXPECT_EQ(SerialPortMap::devicePath(5), QStringLiteral("/dev/ttyS4"));
}

} // namespace
