#pragma once
// The direct driver's code in the test program, with the shell started as the library starts
// it, a registry of the test's own and the device simulator on the port the registry names.
#include "Config.h"
#include "DirectProtocol.h"
#include "DirectSimulator.h"
#include "DriverModule.h"
#include "DriverTestSupport.h"
#include "MessageService.h"
#include "SerialPortMap.h"
#include "VostrelDriver.h"
#include "RecordingMessageService.h"

#include <QTemporaryDir>

#include <memory>

namespace nb::test {

inline const QString kVostrelKey = kProductKey + QStringLiteral("\\Vostrel");
constexpr int kDirectPort = 4;

// No pauses and one wait per answer byte, so that a failing request costs little; keys given
// first win. The wait is far longer than an answering device ever takes, even on a loaded
// machine (the simulator's slow answers leave 30 ms between bytes), so only a device that does
// not answer at all runs into it.
inline QByteArray fastPlant(const QByteArray& keys = QByteArray())
{
    return "[Tamvel]\r\n" + keys
        + "WriteReply=1\r\nTimeoutRead=1000\r\nReadReply=1\r\nTimeoutReadNoAnswer=0\r\nTimeoutReadError=0\r\n"
          "TimeoutWrite=1000\r\n[RS232]\r\nWriteDelay=0\r\n";
}

class VostrelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt boxes stay out of the test; the recording service answers.
        DriverDefinition definition = VostrelDriver();
        definition.setUpUserInterface = nullptr;
        m_module = std::make_unique<CDriverModule>(definition);
        ASSERT_TRUE(m_module->Startup());
        ASSERT_TRUE(m_plantDir.isValid());
        ASSERT_TRUE(m_device.start()) << m_device.error().toStdString();
        ASSERT_TRUE(SerialPortMap::setDevicePath(kDirectPort, m_device.devicePath()));
        RegistryFolder::set(RegLayer::User, kVostrelKey, RegValue::fromDWord(QStringLiteral("Port"), kDirectPort));
    }
    void TearDown() override
    {
        m_device.stop();
        m_module.reset();
    }

    QString openPlant(const QByteArray& content)
    {
        const QString path = m_plantDir.filePath(QStringLiteral("direkt.cfg"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), path));
        return path;
    }
    std::unique_ptr<CDirectProtocol> connected(const QByteArray& plant = fastPlant())
    {
        openPlant(plant);
        auto p = std::make_unique<CDirectProtocol>(0);
        p->AfterNew();
        EXPECT_EQ(p->Connect(), 0);
        return p;
    }

    RegistryFolder m_registry;
    RecordingMessageService m_boxes;
    ScopedMessageService m_boxScope{&m_boxes};
    std::unique_ptr<CDriverModule> m_module;
    QTemporaryDir m_plantDir;
    DirectSimulator m_device;
};

} // namespace nb::test
