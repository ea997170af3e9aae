#pragma once
// A device with an event memory on a simulated CAN bus, reached the way the program reaches it:
// the CAN driver library registered in a registry of the test's own and loaded by the
// communication manager, a plant file naming the driver's settings, and the device (number 2,
// identifier 801) in a plant of one machine "Linie 1" with its device "Presse", whose templates
// are those of addEventTemplates.
#include "EventStoreTestSupport.h"

#include "CanDeviceSimulator.h"
#include "DriverTestSupport.h"
#include "ModelTestSupport.h"
#include "TestPlant.h"
#include "VirtualCanHub.h"
#include "com/ComManager.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace nb::test {

class SimulatedEventDevice {
public:
    static inline const QString kDriver = QStringLiteral("IXXAT VCI2 - CAN");

    // Call from SetUp: registers the driver, starts the devices, connects.
    void start()
    {
        const QString driverKey = kProductKey + QStringLiteral("\\Tolvane");
        ASSERT_TRUE(hub.isListening()) << hub.errorString().toStdString();
        RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Drivers"),
                            RegValue::fromString(kDriver, QStringLiteral(NB_TOLVANE)));
        RegistryFolder::set(RegLayer::User, driverKey + QStringLiteral("\\Boards"),
                            RegValue::fromString(QStringLiteral("Default"), hub.address(0).toString()));
        // ID-Mappings: one entry, CAN identifier 801 is device 2.
        QByteArray mappings(6, '\0');
        qToLittleEndian<uint16_t>(1, mappings.data());
        qToLittleEndian<uint16_t>(801, mappings.data() + 2);
        qToLittleEndian<uint16_t>(2, mappings.data() + 4);
        RegistryFolder::set(RegLayer::User, driverKey, RegValue::fromBinary(QStringLiteral("ID-Mappings"), mappings));
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), settings.path()));

        devices.addDevice(2, 801);
        QString error;
        ASSERT_TRUE(devices.start(hub.address(0), &error)) << error.toStdString();
        ASSERT_TRUE(hub.waitForClients(QStringLiteral("can0"), 1, 5000));

        plant.addMachine(QStringLiteral("Linie 1"));
        tool = plant.addTool(0, 2, QStringLiteral("Presse"));
        addEventTemplates(*tool->GetEventTemplates());

        com = std::make_unique<CComManager>(MessageTargetRef{}, kProductKey);
        ASSERT_GE(com->SelectDriver(kDriver), 0);
        ASSERT_EQ(com->Connect(), 0);
    }
    // Call from TearDown, after everything that reads through com has ended.
    void stop()
    {
        com.reset();
        devices.stop();
    }

    // Local time of the device's six time bytes.
    static std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
    {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    }

    RegistryFolder registry;
    PlantSettings settings{"[CAN]\r\nTimeoutRead=3000\r\nWriteReply=1\r\n[Config]\r\nDataBufferSize=64\r\n"
                           "VisValuesStartID=40\r\nVisValuesCount=8\r\n[global]\r\nTestMode=0\r\n"};
    VirtualCanHub hub;
    CanDeviceSimulator devices;
    TestPlant plant;
    CBaseTool* tool = nullptr;
    std::unique_ptr<CComManager> com;
};

} // namespace nb::test
