#pragma once
// The demonstration driver's code in the test program, with the shell started as the library
// starts it (from the INSTALL.INI beside the test program) and a registry of the test's own.
#include "Config.h"
#include "DriverModule.h"
#include "DriverTestSupport.h"
#include "MessageService.h"
#include "PescaryDriver.h"
#include "RecordingMessageService.h"

#include <QTemporaryDir>

#include <memory>

namespace nb::test {

inline const QString kPescaryKey = kProductKey + QStringLiteral("\\Pescary");

class PescaryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt boxes stay out of the test; the recording service answers.
        DriverDefinition definition = PescaryDriver();
        definition.setUpUserInterface = nullptr;
        m_module = std::make_unique<CDriverModule>(definition);
        ASSERT_TRUE(m_module->Startup());
        ASSERT_TRUE(m_plantDir.isValid());
    }
    void TearDown() override { m_module.reset(); }

    // A plant file that the product key names as the open one.
    QString openPlant(const QByteArray& content)
    {
        const QString path = m_plantDir.filePath(QStringLiteral("demo.cfg"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), path));
        return path;
    }
    static void setTimeout(quint32 ms)
    {
        RegistryFolder::set(RegLayer::User, kPescaryKey, RegValue::fromDWord(QStringLiteral("Timeout"), ms));
    }
    static std::optional<quint32> storedTimeout()
    {
        RegValue v;
        if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, kPescaryKey, QStringLiteral("Timeout"), v) != ERROR_SUCCESS)
            return std::nullopt;
        return v.dword();
    }

    RegistryFolder m_registry;
    RecordingMessageService m_boxes;
    ScopedMessageService m_boxScope{&m_boxes};
    std::unique_ptr<CDriverModule> m_module;
    QTemporaryDir m_plantDir;
};

} // namespace nb::test
