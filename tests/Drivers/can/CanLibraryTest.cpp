// The two CAN driver libraries as the main program meets them: registered with regdriver,
// found by their registry names, loaded with dlopen and driven through their plain exports,
// with the devices simulated by the cansim program in a process of its own.
#include "CanBusSettings.h"
#include "CanDriverTestSupport.h"
#include "EventRecordTable.h"
#include "VirtualCanHub.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

const QString kDrivers = kProductKey + QStringLiteral("\\Drivers");

struct Library {
    const char* name;
    QString file;
    QString registryName;
    QString description;
    QString driverKey;
    QByteArray logLine; // what the board preparation logs at level 3
};

const Library kLibraries[] = {
    {"Tolvane", QStringLiteral(NB_TOLVANE), QStringLiteral("IXXAT VCI2 - CAN"), QStringLiteral("IXXAT VCI2 - CAN"),
     QStringLiteral("Tolvane"), "VCI2_PrepareBoard BoardType=64 BoardIndex=0  --> ret=0"},
    {"Quorbel", QStringLiteral(NB_QUORBEL), QStringLiteral("IXXAT VCI3 - CAN"), QStringLiteral("IXXAT VCI3 - CAN"),
     QStringLiteral("Quorbel"), "vciDeviceOpen BoardId=0 --> ret=0"},
};

// The plain exports, object first.
struct Exports {
    explicit Exports(const LoadedDriver& d)
    {
        resolve(d, afterNew, "AfterNew");
        resolve(d, beforeDelete, "BeforeDelete");
        resolve(d, connect, "Connect");
        resolve(d, disconnect, "Disconnect");
        resolve(d, isConnected, "IsConnected");
        resolve(d, readInteger, "ReadInteger");
        resolve(d, writeInteger, "WriteInteger");
        resolve(d, writeString, "WriteString");
        resolve(d, readString, "ReadString");
        resolve(d, readBlock, "ReadBlock");
        resolve(d, writeLanguageText, "WriteLanguageText");
        resolve(d, editProperties, "EditProperties");
        resolve(d, setMonitorMode, "SetMonitorMode");
    }
    template <typename F>
    static void resolve(const LoadedDriver& d, F& f, const char* name)
    {
        f = reinterpret_cast<F>(d.symbol(name));
        EXPECT_NE(f, nullptr) << name;
    }

    void (*afterNew)(CProtocol*) = nullptr;
    void (*beforeDelete)(CProtocol*) = nullptr;
    int (*connect)(CProtocol*) = nullptr;
    int (*disconnect)(CProtocol*) = nullptr;
    int (*isConnected)(CProtocol*) = nullptr;
    int (*readInteger)(CProtocol*, int, int, int*) = nullptr;
    int (*writeInteger)(CProtocol*, int, int, int) = nullptr;
    int (*writeString)(CProtocol*, int, int, const char*, int, int) = nullptr;
    int (*readString)(CProtocol*, int, int, char*, int, int) = nullptr;
    int (*readBlock)(CProtocol*, int, int, uint16_t*, int) = nullptr;
    int (*writeLanguageText)(CProtocol*, int, int, const char*, int, int) = nullptr;
    int (*editProperties)(CProtocol*) = nullptr;
    int (*setMonitorMode)(CProtocol*, void*, int) = nullptr;
};

class CanLibraryTest : public ::testing::TestWithParam<Library> {
protected:
    QString install(DriverFolder& folder)
    {
        folder.write(QStringLiteral("INSTALL.INI"), kInstallIni);
        return folder.copy(GetParam().file);
    }

    // The driver's board "Default" on the bus, the devices' CAN identifiers, and a plant file
    // whose [CAN] section holds the given lines.
    void configureBus(const CanBusAddress& bus, const CanIdMap& ids, const QByteArray& canLines)
    {
        const QString driverKey = kProductKey + u'\\' + GetParam().driverKey;
        RegistryFolder::set(RegLayer::User, driverKey + QStringLiteral("\\Boards"),
                            RegValue::fromString(QStringLiteral("Default"), bus.toString()));
        RegistryFolder::set(RegLayer::User, driverKey,
                            RegValue::fromBinary(CCanBusSettings::kIdMappingsValue, CCanBusSettings::StoreIdMappings(ids)));
        m_plantFolder.write(QStringLiteral("plant.cfg"), "[CAN]\r\n" + canLines);
        RegistryFolder::set(RegLayer::User, kProductKey,
                            RegValue::fromString(QStringLiteral("CfgFile"), m_plantFolder.file(QStringLiteral("plant.cfg"))));
    }

    RegistryFolder m_registry;
    DriverFolder m_plantFolder;
};

TEST_P(CanLibraryTest, ExportsItsOperationsForAnyCaller)
{
    DriverFolder folder;
    LoadedDriver driver(install(folder));
    ASSERT_TRUE(driver.loaded());
    const Exports e(driver);

    // Without an object: nothing happens, and nothing is reported as done.
    e.afterNew(nullptr);
    e.beforeDelete(nullptr);
    EXPECT_EQ(e.isConnected(nullptr), 0);
    int value = 5;
    uint16_t words[2] = {};
    char text[4] = {};
    const int results[] = {e.connect(nullptr),
                           e.disconnect(nullptr),
                           e.readInteger(nullptr, 1, 1, &value),
                           e.writeInteger(nullptr, 1, 1, 1),
                           e.writeString(nullptr, 1, 1, "ab", 2, 0),
                           e.readString(nullptr, 1, 1, text, 4, 0),
                           e.readBlock(nullptr, 1, 900, words, 2),
                           e.writeLanguageText(nullptr, 1, 1, "abcd", 4, 0),
                           e.editProperties(nullptr),
                           e.setMonitorMode(nullptr, nullptr, 0)};
    for (size_t i = 0; i < std::size(results); ++i)
        EXPECT_EQ(results[i], -1) << i;
    EXPECT_EQ(value, 5);

    DriverObject object(driver.create(0));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetDescription(), GetParam().description);
    // A buffer the caller does not give is not written to.
    EXPECT_EQ(e.readInteger(object.get(), 1, 1, nullptr), -1);
    EXPECT_EQ(e.readString(object.get(), 1, 1, nullptr, 4, 0), -1);
    EXPECT_EQ(e.readBlock(object.get(), 1, 900, nullptr, 2), -1);
    // No window system: no settings dialog.
    EXPECT_EQ(e.editProperties(object.get()), -1);
    EXPECT_EQ(e.setMonitorMode(object.get(), nullptr, 0), 0);
    EXPECT_EQ(e.isConnected(object.get()), 0);
}

// The simulator program on a bus: the test's own, or a port it serves itself.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const VirtualCanHub& hub, const QStringList& arguments)
        : SimulatorProcess(hub.address(0), arguments)
    {
    }
    SimulatorProcess(const CanBusAddress& bus, const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral(NB_CANSIM));
        m_process.setArguments(QStringList{QStringLiteral("--quit-on-eof"), QStringLiteral("--bus"), bus.toString()}
                               + arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(10000));
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(10000);
        const QByteArray line = m_process.readLine();
        EXPECT_TRUE(line.startsWith("cansim: ready on ")) << line.toStdString();
    }
    ~SimulatorProcess()
    {
        if (m_killed)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0);
    }
    // Gone at once, as a process that crashed or was killed.
    void kill()
    {
        m_process.kill();
        EXPECT_TRUE(m_process.waitForFinished(10000));
        m_killed = true;
    }

private:
    QProcess m_process;
    bool m_killed = false;
};

TEST_P(CanLibraryTest, RegisteredAndDrivenByItsRegistryName)
{
    const Library& lib = GetParam();
    const QString driverKey = kProductKey + u'\\' + lib.driverKey;
    DriverFolder folder;
    const QString file = install(folder);

    // Registered the way an installation does it.
    QProcess regdriver;
    regdriver.start(QStringLiteral(NB_REGDRIVER), {QStringLiteral("-s"), file});
    ASSERT_TRUE(regdriver.waitForFinished(30000));
    ASSERT_EQ(regdriver.exitCode(), 0) << regdriver.readAllStandardError().toStdString();
    const QString registered = RegistryFolder::text(RegLayer::System, kDrivers, lib.registryName);
    ASSERT_EQ(registered, file);

    VirtualCanHub hub;
    ASSERT_TRUE(hub.isListening());
    configureBus(hub.address(0), {{801, 2}}, "TimeoutRead=5000\r\nWriteReply=1\r\n");
    RegistryFolder::set(RegLayer::User, driverKey, RegValue::fromDWord(QStringLiteral("LogLevel"), 3));

    SimulatorProcess devices(hub, {QStringLiteral("--device"), QStringLiteral("2:801"), QStringLiteral("--word"),
                                   QStringLiteral("2:501=4660"), QStringLiteral("--interval"), QStringLiteral("10"),
                                   QStringLiteral("--animate")});
    ASSERT_TRUE(hub.waitForClients(QStringLiteral("can0"), 1, 10000));

    LoadedDriver driver(registered);
    ASSERT_TRUE(driver.loaded());
    const Exports e(driver);
    DriverObject object(driver.create(1));
    ASSERT_NE(object, nullptr);
    CProtocol* p = object.get();
    e.afterNew(p);
    EXPECT_EQ(e.setMonitorMode(p, nullptr, 0), 0);
    ASSERT_EQ(e.connect(p), 0);
    ASSERT_TRUE(hub.waitForClients(QStringLiteral("can0"), 2, 10000));
    EXPECT_EQ(e.isConnected(p), 1);

    int value = 0;
    EXPECT_EQ(e.readInteger(p, 2, 501, &value), 0);
    EXPECT_EQ(value, 4660);
    EXPECT_EQ(e.writeInteger(p, 2, 502, 77), 0);
    EXPECT_EQ(e.readInteger(p, 2, 502, &value), 0);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(e.writeString(p, 2, 600, "Hi", 4, 0), 0);
    char text[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(e.readString(p, 2, 600, text, 4, 0), 0);
    EXPECT_EQ(QByteArray(text, 4), QByteArray("Hi\0\0", 4));
    EXPECT_EQ(e.writeLanguageText(p, 2, 3, "Text", 4, 0), 0);
    // The status words the devices keep broadcasting; word 0 counts the broadcasts.
    uint16_t words[3] = {};
    EXPECT_TRUE(WaitUntil([&] { return e.readBlock(p, 2, 900, words, 3) == 0 && words[1] > 0; }));
    EXPECT_EQ(words[0], 0);

    EXPECT_EQ(e.disconnect(p), 0);
    EXPECT_EQ(e.isConnected(p), 0);
    e.beforeDelete(p);
    object.reset();
    EXPECT_TRUE(readFile(folder.file(lib.driverKey + QStringLiteral(".log"))).contains(lib.logLine));
}

// The devices' process ends while the driver is connected: after TimeoutStatusNoResponse
// seconds without a frame the driver says so (connected, not answering), and once the devices
// are back on the same bus it hears them again without being connected anew.
TEST_P(CanLibraryTest, ALostBusIsToldAndHeardAgainWhenTheDevicesReturn)
{
    DriverFolder folder;
    const QString file = install(folder);

    // A port that nobody serves: the simulator serves it, as the demonstration's does.
    uint16_t port;
    {
        VirtualCanHub probe;
        ASSERT_TRUE(probe.isListening());
        port = probe.port();
    }
    const CanBusAddress bus = CanBusAddress::virtualBus(port);
    configureBus(bus, {{801, 2}}, "TimeoutRead=5000\r\nWriteReply=1\r\nTimeoutStatusNoResponse=1\r\n");
    const QStringList devices{QStringLiteral("--device"), QStringLiteral("2:801"), QStringLiteral("--word"),
                              QStringLiteral("2:501=4660"), QStringLiteral("--interval"), QStringLiteral("50"),
                              QStringLiteral("--animate")};
    auto simulator = std::make_unique<SimulatorProcess>(bus, devices);

    LoadedDriver driver(file);
    ASSERT_TRUE(driver.loaded());
    const Exports e(driver);
    DriverObject object(driver.create(1));
    ASSERT_NE(object, nullptr);
    CProtocol* p = object.get();
    e.afterNew(p);
    ASSERT_EQ(e.connect(p), 0);
    int value = 0;
    ASSERT_EQ(e.readInteger(p, 2, 501, &value), 0);
    EXPECT_EQ(value, 4660);
    EXPECT_EQ(e.isConnected(p), 1);

    simulator->kill();
    EXPECT_TRUE(WaitUntil([&] { return e.isConnected(p) == 2; }, 30000));
    // The status words stand still meanwhile.
    uint16_t before[2] = {};
    uint16_t after[2] = {};
    EXPECT_EQ(e.readBlock(p, 2, 900, before, 2), 0);

    simulator = std::make_unique<SimulatorProcess>(bus, devices);
    EXPECT_TRUE(WaitUntil([&] { return e.isConnected(p) == 1; }, 30000));
    EXPECT_TRUE(WaitUntil([&] { return e.readBlock(p, 2, 900, after, 2) == 0 && after[1] != before[1]; }, 30000));
    EXPECT_TRUE(WaitUntil([&] { return e.readInteger(p, 2, 501, &value) == 0 && value == 4660; }, 30000));

    EXPECT_EQ(e.disconnect(p), 0);
    EXPECT_EQ(e.isConnected(p), 0);
    e.beforeDelete(p);
    object.reset();
}

// The simulator program as the demonstration starts it: status words of its own, and an event
// memory at the id and of the size a device file names, with its events and then empty
// entries, which the driver reads into records of the events only.
TEST_P(CanLibraryTest, TheSimulatorServesTheStatusWordsAndEventMemoryItIsGiven)
{
    DriverFolder folder;
    const QString file = install(folder);
    VirtualCanHub hub;
    ASSERT_TRUE(hub.isListening());
    configureBus(hub.address(0), {{803, 3}}, "TimeoutRead=5000\r\nWriteReply=1\r\nBufferOffset=0\r\n");
    SimulatorProcess devices(hub, {QStringLiteral("--device"), QStringLiteral("3:803"), QStringLiteral("--interval"),
                                   QStringLiteral("20"), QStringLiteral("--status"), QStringLiteral("3:1=652"),
                                   QStringLiteral("--status"), QStringLiteral("3:68=7"), QStringLiteral("--event-memory"),
                                   QStringLiteral("3:512"), QStringLiteral("--event-slots"), QStringLiteral("3:6"),
                                   QStringLiteral("--event"), QStringLiteral("3:A1"), QStringLiteral("--event"),
                                   QStringLiteral("3:E4")});
    ASSERT_TRUE(hub.waitForClients(QStringLiteral("can0"), 1, 10000));

    LoadedDriver driver(file);
    ASSERT_TRUE(driver.loaded());
    const Exports e(driver);
    DriverObject object(driver.create(1));
    ASSERT_NE(object, nullptr);
    CProtocol* p = object.get();
    e.afterNew(p);
    ASSERT_EQ(e.connect(p), 0);
    // The status block comes in broadcast frames of a few words each: a read right after the
    // connect may hold the frames of one part of a cycle only, so wait for both ends of it.
    uint16_t words[69] = {};
    EXPECT_TRUE(WaitUntil([&] { return e.readBlock(p, 3, 900, words, 69) == 0 && words[68] == 7 && words[1] == 652; }));
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 652);

    EventRecordTable table(6);
    ASSERT_EQ(p->ReadEventMemory(3, 512, &table, 6), 0);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetAt(0)->type, EventRecord::Normal);
    EXPECT_EQ(table.GetAt(0)->number, 1);
    // Dated in the hours before the simulator started.
    EXPECT_LT(table.GetAt(0)->time, std::time(nullptr));
    EXPECT_GT(table.GetAt(0)->time, std::time(nullptr) - 3 * 3600);
    EXPECT_EQ(table.GetAt(1)->type, EventRecord::TurnOff);
    EXPECT_EQ(table.GetAt(1)->number, 4);

    EXPECT_EQ(e.disconnect(p), 0);
    e.beforeDelete(p);
    object.reset();
}

INSTANTIATE_TEST_SUITE_P(Libraries, CanLibraryTest, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
