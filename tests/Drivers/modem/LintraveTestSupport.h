#pragma once
// The modem driver's code in the test program, with the shell started as the library starts it
// (from the INSTALL.INI beside the test program), a registry of the test's own, and the modem
// simulator on the port the settings name, with the gateway simulator at the far end of a call.
#include "Config.h"
#include "DriverModule.h"
#include "DriverTestSupport.h"
#include "KivGatewaySimulator.h"
#include "LintraveDriver.h"
#include "MessageService.h"
#include "ModemSimulator.h"
#include "RecordingMessageService.h"
#include "SerialPortMap.h"
#include "SerialTestSupport.h"

#include <QTemporaryDir>

#include <memory>

namespace nb::test {

inline const QString kLintraveKey = kProductKey + QStringLiteral("\\Lintrave");
constexpr int kModemPort = 5;
// How long a test waits for a state it needs; a loaded machine can be slow.
constexpr int kWaitMs = 20000;

// A plant file with time-outs that make a failing step cost little but leave a loaded machine
// room. The keys given come first in [Modem] and so win over those after them.
inline QByteArray fastModemPlant(const QByteArray& keys = QByteArray())
{
    return "[Modem]\r\n" + keys
        + "TimeoutInit=3000\r\nTimeoutDial=5000\r\nTimeoutRead=2000\r\nReadReply=1\r\nWriteReply=0\r\n"
          "TimeoutReadError=1\r\nTimeoutReadNoAnswer=0\r\n";
}

class LintraveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt boxes stay out of the test; the recording service answers.
        DriverDefinition definition = LintraveDriver();
        definition.setUpUserInterface = nullptr;
        m_module = std::make_unique<CDriverModule>(definition);
        ASSERT_TRUE(m_module->Startup());
        ASSERT_TRUE(m_plantDir.isValid());
        ASSERT_TRUE(m_gateway.start()) << m_gateway.error().toStdString();
        m_gateway.addDevice(1);
        m_gateway.setStatus(1, true);
        m_gateway.setWord(1, 12, 4711);
        m_modem.addNumber(QStringLiteral("0815"), m_gateway.devicePath());
        ASSERT_TRUE(m_modem.start()) << m_modem.error().toStdString();
        ASSERT_TRUE(SerialPortMap::setDevicePath(kModemPort, m_modem.devicePath()));
        RegistryFolder::set(RegLayer::User, kLintraveKey, RegValue::fromDWord(QStringLiteral("Port"), kModemPort));
    }
    void TearDown() override
    {
        m_modem.stop();
        m_gateway.stop();
        m_module.reset();
    }

    // A plant file that the product key names as the open one.
    QString openPlant(const QByteArray& content)
    {
        const QString path = m_plantDir.filePath(QStringLiteral("modem.cfg"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), path));
        return path;
    }

    RegistryFolder m_registry;
    // Before the simulator, which shows its lines through it.
    ModemLinesFolder m_lines;
    RecordingMessageService m_boxes;
    ScopedMessageService m_boxScope{&m_boxes};
    std::unique_ptr<CDriverModule> m_module;
    QTemporaryDir m_plantDir;
    sim::KivGatewaySimulator m_gateway;
    sim::ModemSimulator m_modem;
};

} // namespace nb::test
