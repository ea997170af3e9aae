#pragma once
// The gateway driver's code in the test program, with the shell started as the library starts
// it (from the INSTALL.INI beside the test program), a registry of the test's own and the
// gateway simulator on the port the plant file names.
#include "Config.h"
#include "DriverModule.h"
#include "DriverTestSupport.h"
#include "KivGatewaySimulator.h"
#include "MessageService.h"
#include "SaphetDriver.h"
#include "SerialPortMap.h"
#include "RecordingMessageService.h"

#include <QTemporaryDir>

#include <memory>

namespace nb::test {

inline const QString kSaphetKey = kProductKey + QStringLiteral("\\Saphet");
constexpr int kGatewayPort = 3;

// A plant file with short time-outs, so that a failing request costs little. The keys given
// come first in [HB7] and so win over the defaults after them.
inline QByteArray fastPlant(const QByteArray& keys = QByteArray(), const QByteArray& sections = QByteArray())
{
    return "[HB7]\r\n" + keys
        + "WriteReply=0\r\nTimeoutRead=150\r\nReadReply=1\r\nTimeoutReadNoAnswer=0\r\nTimeoutReadError=1\r\n"
          "TimeoutWrite=100\r\n"
        + sections;
}

class SaphetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt boxes stay out of the test; the recording service answers.
        DriverDefinition definition = SaphetDriver();
        definition.setUpUserInterface = nullptr;
        m_module = std::make_unique<CDriverModule>(definition);
        ASSERT_TRUE(m_module->Startup());
        ASSERT_TRUE(m_plantDir.isValid());
        ASSERT_TRUE(m_gateway.start()) << m_gateway.error().toStdString();
        m_gateway.addDevice(1);
        m_gateway.addDevice(2);
        m_gateway.setStatus(1, true);
        m_gateway.setStatus(2, true);
        ASSERT_TRUE(SerialPortMap::setDevicePath(kGatewayPort, m_gateway.devicePath()));
        setPort(kGatewayPort);
    }
    void TearDown() override
    {
        m_gateway.stop();
        m_module.reset();
    }

    // A plant file that the product key names as the open one.
    QString openPlant(const QByteArray& content)
    {
        const QString path = m_plantDir.filePath(QStringLiteral("gateway.cfg"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), path));
        return path;
    }
    static void setPort(quint32 port)
    {
        RegistryFolder::set(RegLayer::User, kSaphetKey, RegValue::fromDWord(QStringLiteral("Port"), port));
    }
    static std::optional<quint32> storedPort()
    {
        RegValue v;
        if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, kSaphetKey, QStringLiteral("Port"), v) != ERROR_SUCCESS)
            return std::nullopt;
        return v.dword();
    }

    RegistryFolder m_registry;
    RecordingMessageService m_boxes;
    ScopedMessageService m_boxScope{&m_boxes};
    std::unique_ptr<CDriverModule> m_module;
    QTemporaryDir m_plantDir;
    sim::KivGatewaySimulator m_gateway;
};

} // namespace nb::test
