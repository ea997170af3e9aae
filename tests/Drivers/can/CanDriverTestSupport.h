#pragma once
// The two CAN drivers' code in the test program, each on a virtual bus of the test's own with
// simulated devices, the shell started as the library starts it and a registry of the test's own.
#include "Can3Protocol.h"
#include "CanBusSettings.h"
#include "CanDeviceSimulator.h"
#include "CanProtocol.h"
#include "DriverModule.h"
#include "DriverTestSupport.h"
#include "MessageService.h"
#include "QuorbelDriver.h"
#include "TolvaneDriver.h"
#include "Vci2.h"
#include "Vci3.h"
#include "VirtualCanHub.h"
#include "WaitUntil.h"
#include "RecordingMessageService.h"

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace nb::test {

struct Vci2Driver {
    using Protocol = CCanProtocol;
    static const DriverDefinition& definition() { return TolvaneDriver(); }
    static int openBoards() { return Vci2::PreparedBoards(); }
};

struct Vci3Driver {
    using Protocol = CCan3Protocol;
    static const DriverDefinition& definition() { return QuorbelDriver(); }
    static int openBoards() { return Vci3::OpenDevices(); }
};

template <typename Driver>
class CanDriverFixture : public ::testing::Test {
protected:
    using Protocol = typename Driver::Protocol;
    // Long enough never to run out while a device answers, under the sanitizers too.
    static constexpr int kPatientTimeout = 3000;
    // For the requests that are meant to go unanswered.
    static constexpr int kShortTimeout = 60;

    void SetUp() override
    {
        DriverDefinition definition = Driver::definition();
        definition.setUpUserInterface = nullptr;
        m_module = std::make_unique<CDriverModule>(definition);
        ASSERT_TRUE(m_module->Startup());
        ASSERT_TRUE(m_plantDir.isValid());
        ASSERT_TRUE(m_hub.isListening()) << m_hub.errorString().toStdString();
        setBoards(m_hub.address(0).toString());
        setIdMappings({{801, 2}, {829, 5}});
        writePlant(kPatientTimeout, 1);

        m_devices.addDevice(2, 801);
        m_devices.addDevice(3, 802);
        // More status words than the block holds.
        m_devices.addDevice(5, 829, 75);
        QString error;
        ASSERT_TRUE(m_devices.start(m_hub.address(0), &error)) << error.toStdString();
        ASSERT_TRUE(m_hub.waitForClients(QStringLiteral("can0"), 1, 5000));
    }
    void TearDown() override
    {
        m_protocol.reset();
        m_devices.stop();
        m_module.reset();
    }

    QString driverKey() const { return kProductKey + u'\\' + Driver::definition().driverKey; }

    // The board map: every board of the driver on the given bus.
    void setBoards(const QString& entry)
    {
        RegistryFolder::set(RegLayer::User, driverKey() + QStringLiteral("\\Boards"),
                            RegValue::fromString(QStringLiteral("Default"), entry));
    }
    void setIdMappings(const CanIdMap& map)
    {
        RegistryFolder::set(RegLayer::User, driverKey(),
                            RegValue::fromBinary(CCanBusSettings::kIdMappingsValue, CCanBusSettings::StoreIdMappings(map)));
    }
    void setRegistryInt(const QString& name, quint32 value)
    {
        RegistryFolder::set(RegLayer::User, driverKey(), RegValue::fromDWord(name, value));
    }

    // The plant file the product key names as open.
    void writePlant(int timeoutRead, int writeReply, const QByteArray& more = QByteArray())
    {
        const QString path = m_plantDir.filePath(QStringLiteral("plant.cfg"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[CAN]\r\nTimeoutRead=" + QByteArray::number(timeoutRead) + "\r\nWriteReply="
                + QByteArray::number(writeReply) + "\r\n" + more);
        f.close();
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), path));
    }

    // A prepared object, connected and registered on the bus.
    Protocol& connect(int bUseEcho = 1)
    {
        m_protocol = std::make_unique<Protocol>(bUseEcho);
        m_protocol->AfterNew();
        const int before = m_hub.clientCount(QStringLiteral("can0"));
        const int rc = m_protocol->Connect();
        EXPECT_EQ(rc, 0);
        if (rc == 0) {
            EXPECT_TRUE(m_hub.waitForClients(QStringLiteral("can0"), before + 1, 5000));
        }
        return *m_protocol;
    }
    Protocol& prepared(int bUseEcho = 1)
    {
        m_protocol = std::make_unique<Protocol>(bUseEcho);
        m_protocol->AfterNew();
        return *m_protocol;
    }

    // Every frame sent before this has been handled by the driver once it returns: a request
    // answered by the device comes after them on the same way.
    void sync(int device = 2)
    {
        int value = 0;
        ASSERT_EQ(m_protocol->ReadInteger(device, 1, &value), 0);
    }

    std::vector<CanDeviceSimulator::Request> requestsOf(uint8_t command) const
    {
        std::vector<CanDeviceSimulator::Request> r;
        for (const auto& q : m_devices.requests())
            if (q.command == command)
                r.push_back(q);
        return r;
    }

    RegistryFolder m_registry;
    RecordingMessageService m_boxes;
    ScopedMessageService m_boxScope{&m_boxes};
    std::unique_ptr<CDriverModule> m_module;
    QTemporaryDir m_plantDir;
    VirtualCanHub m_hub;
    CanDeviceSimulator m_devices;
    std::unique_ptr<Protocol> m_protocol;
};

using CanDrivers = ::testing::Types<Vci2Driver, Vci3Driver>;

class CanDriverNames {
public:
    template <typename T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, Vci2Driver> ? "Tolvane" : "Quorbel";
    }
};

} // namespace nb::test
