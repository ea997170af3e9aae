#include "Config.h"
#include "DriverSettings.h"
#include "DriverTestSupport.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

const QString kDriverKey = kProductKey + QStringLiteral("\\Saphet");

class SectionSettings : public CDriverSettings {
public:
    SectionSettings(CConfig* config, const QString& section) : CDriverSettings(config) { SetSection(section); }
};

class DriverSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_plantDir.isValid()); }

    // A plant file that the product key names as the open one.
    QString openPlant(const QByteArray& content)
    {
        const QString path = m_plantDir.filePath(QStringLiteral("anlage.cfg"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), path));
        return path;
    }

    RegistryFolder m_registry;
    QTemporaryDir m_plantDir;
};

TEST_F(DriverSettingsTest, DefaultsWithoutAPlantFile)
{
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    CDriverSettings settings(&config);
    EXPECT_EQ(settings.GetRetryCount(), 10);
    EXPECT_EQ(settings.GetTimeoutStatusNoResponse(), 30);
    EXPECT_EQ(settings.GetRcNoAnswer(), 0);
    EXPECT_EQ(settings.GetRcNoAnswerWait(), 50);
    EXPECT_EQ(settings.GetProtocolVariant(), 0);
    EXPECT_EQ(settings.GetSection(), QString());
    EXPECT_EQ(settings.GetProductKeyPath(), kProductKey);
    EXPECT_TRUE(config.GetIniFile().isEmpty());

    settings.Load();
    EXPECT_EQ(settings.GetRcNoAnswerWait(), 50);
    // Nothing to write to, and nothing the user entered is lost by that.
    EXPECT_TRUE(settings.Save());
    EXPECT_TRUE(settings.IsKindOf(NB_RUNTIME_CLASS(CDriverSettings)));
}

TEST_F(DriverSettingsTest, ThePlantFileIsTheOneTheProductKeyNames)
{
    const QString plant = openPlant("[global]\r\n");
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    CDriverSettings settings(&config);
    EXPECT_EQ(config.GetIniFile(), plant);

    // A plant closed since: read again, there is none.
    ASSERT_EQ(RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile")), ERROR_SUCCESS);
    settings.ReadCfgFile();
    EXPECT_TRUE(config.GetIniFile().isEmpty());
}

TEST_F(DriverSettingsTest, LoadReadsTheDriversOwnSection)
{
    openPlant("[]\r\nRcNoAnswer=1\r\nRcNoAnswerWait=20\r\nTimeoutStatusNoResponse=5\r\n"
              "[HB7]\r\nRcNoAnswer=1\r\nRcNoAnswerWait=75\r\n"
              "[CAN]\r\nTimeoutStatusNoResponse=12\r\n");
    struct Case {
        const char* section;
        int rcNoAnswer;
        int rcNoAnswerWait;
        int timeoutStatus;
    } cases[] = {
        {"", 1, 20, 5},
        // A section without TimeoutStatusNoResponse keeps 30 seconds.
        {"HB7", 1, 75, 30},
        {"CAN", 0, 50, 12},
        {"Modem", 0, 50, 30},
    };
    for (const Case& c : cases) {
        CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
        SectionSettings settings(&config, QString::fromLatin1(c.section));
        settings.Load();
        EXPECT_EQ(settings.GetRcNoAnswer(), c.rcNoAnswer) << c.section;
        EXPECT_EQ(settings.GetRcNoAnswerWait(), c.rcNoAnswerWait) << c.section;
        EXPECT_EQ(settings.GetTimeoutStatusNoResponse(), c.timeoutStatus) << c.section;
        EXPECT_EQ(settings.GetRetryCount(), 10) << c.section;
    }
}

TEST_F(DriverSettingsTest, SaveWritesTheTwoRemoteControlKeysOnly)
{
    const QString plant = openPlant("; Anlage\r\n[HB7]\r\nPort=2\r\n[global]\r\nComDriver=HB7 - RS232\r\n");
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    SectionSettings settings(&config, QStringLiteral("HB7"));
    settings.SetRcNoAnswer(1);
    settings.SetRcNoAnswerWait(120);
    settings.SetTimeoutStatusNoResponse(7);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(readFile(plant), QByteArray("; Anlage\r\n[HB7]\r\nPort=2\r\nRcNoAnswer=1\r\nRcNoAnswerWait=120\r\n"
                                          "[global]\r\nComDriver=HB7 - RS232\r\n"));

    // Read back by a fresh object.
    CConfig again(kDriverKey, HKEY_LOCAL_MACHINE);
    SectionSettings loaded(&again, QStringLiteral("HB7"));
    loaded.Load();
    EXPECT_EQ(loaded.GetRcNoAnswer(), 1);
    EXPECT_EQ(loaded.GetRcNoAnswerWait(), 120);
    EXPECT_EQ(loaded.GetTimeoutStatusNoResponse(), 30);
}

TEST_F(DriverSettingsTest, SaveReportsAPlantFileItCannotWrite)
{
    // The plant's folder is gone, so the file cannot be written.
    RegistryFolder::set(RegLayer::User, kProductKey,
                        RegValue::fromString(QStringLiteral("CfgFile"), m_plantDir.filePath(QStringLiteral("weg/anlage.cfg"))));
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    CDriverSettings settings(&config);
    EXPECT_FALSE(settings.Save());
}

TEST_F(DriverSettingsTest, ADeletedSettingsObjectIsNoLongerPublished)
{
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    auto settings = std::make_unique<CDriverSettings>(&config);
    settings->SetRetryCount(3);
    ProtocolSettings::SetCurrent(settings.get());
    EXPECT_EQ(ProtocolSettings::RetryCount(), 3);
    settings.reset();
    EXPECT_EQ(ProtocolSettings::GetCurrent(), nullptr);
    EXPECT_EQ(ProtocolSettings::RetryCount(), 10);
}

} // namespace
