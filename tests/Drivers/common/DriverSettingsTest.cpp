#include "Config.h"
#include "DriverSettings.h"
#include "DriverTestSupport.h"
#include "PrivateProfile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

const QString kDriverKey = kProductKey + QStringLiteral("\\Saphet");

class SectionSettings : public CDriverSettings {
public:
    SectionSettings(CConfig* config, const QString& section) : CDriverSettings(config) { SetSection(section); }
};

// A driver that keeps one value of its own in the plant file.
class OwnKeySettings : public CDriverSettings {
public:
    explicit OwnKeySettings(CConfig* config) : CDriverSettings(config)
    {
        SetSection(QStringLiteral("HB7"));
        RememberPlantValues();
    }
    void Load() override
    {
        CDriverSettings::Load();
        m_own = GetConfig()->GetIniInt(QStringLiteral("Own"), m_own, GetSection());
        RememberPlantValues();
    }
    bool Save() override
    {
        bool ok = CDriverSettings::Save();
        if (GetConfig()->GetIniFile().isEmpty())
            return ok;
        ok = GetConfig()->WriteIniInt(QStringLiteral("Own"), m_own, GetSection()) && ok;
        PlantValuesWritten(ok);
        return ok;
    }
    void SetOwn(int value) { m_own = value; }

protected:
    void AppendPlantValues(QVariantList& values) const override
    {
        CDriverSettings::AppendPlantValues(values);
        values << m_own;
    }

private:
    int m_own = 0;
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

// The program holds the plant file parsed; a driver reading its own section of a large plant
// file holds that section, not a second copy of the whole file.
TEST_F(DriverSettingsTest, LoadHoldsItsSectionNotTheWholePlantFile)
{
    QByteArray plant = "[Config]\r\nVisValuesStartID=900\r\n";
    for (int m = 1; m <= 20000; ++m)
        plant += "[ENGINE" + QByteArray::number(m) + "TOOL1]\r\nDEVICE_NR=" + QByteArray::number(m % 250) + "\r\n";
    plant += "[HB7]\r\nRcNoAnswer=1\r\nRcNoAnswerWait=75\r\nOwn=4\r\n";
    openPlant(plant);
    PrivateProfile::clearCache();
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    OwnKeySettings settings(&config);
    settings.Load();
    EXPECT_EQ(settings.GetRcNoAnswer(), 1);
    EXPECT_EQ(settings.GetRcNoAnswerWait(), 75);
    EXPECT_EQ(config.GetIniInt(QStringLiteral("VisValuesStartID"), 0, QStringLiteral("Config")), 900);
    EXPECT_LT(PrivateProfile::cachedFileBytes(), 1024) << "of a plant file of " << plant.size() << " bytes";
    // A change from outside is read at the next load.
    ASSERT_TRUE(config.WriteIniInt(QStringLiteral("RcNoAnswerWait"), 80, QStringLiteral("HB7")));
    settings.Load();
    EXPECT_EQ(settings.GetRcNoAnswerWait(), 80);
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

// Without a plant file the values it keeps cannot be stored: a change to one of them is no
// success. Values that Save never writes change nothing.
TEST_F(DriverSettingsTest, AChangedPlantValueFailsTheSaveWithoutAPlant)
{
    const struct Case {
        const char* what;
        std::function<void(OwnKeySettings&)> change;
        bool lost; // the plant file would have kept it
        const char* line;
    } cases[] = {
        {"RcNoAnswer", [](OwnKeySettings& s) { s.SetRcNoAnswer(1); }, true, "RcNoAnswer=1\r\n"},
        {"RcNoAnswerWait", [](OwnKeySettings& s) { s.SetRcNoAnswerWait(75); }, true, "RcNoAnswerWait=75\r\n"},
        {"a subclass's own key", [](OwnKeySettings& s) { s.SetOwn(4); }, true, "Own=4\r\n"},
        {"TimeoutStatusNoResponse", [](OwnKeySettings& s) { s.SetTimeoutStatusNoResponse(7); }, false, nullptr},
        {"retry count", [](OwnKeySettings& s) { s.SetRetryCount(2); }, false, nullptr},
        {"protocol variant", [](OwnKeySettings& s) { s.SetProtocolVariant(1); }, false, nullptr},
        {"set back to what was loaded",
         [](OwnKeySettings& s) {
             s.SetRcNoAnswerWait(60);
             s.SetRcNoAnswerWait(50);
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
        CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
        OwnKeySettings s(&config);
        s.Load();
        ASSERT_TRUE(s.Save());
        c.change(s);
        EXPECT_EQ(s.Save(), !c.lost);
        // Still unsaved, so still no success.
        EXPECT_EQ(s.Save(), !c.lost);
        if (!c.lost)
            continue;

        // Once a plant is open the value goes there, and saving succeeds again, with the plant
        // and after it was closed.
        const QString plant = openPlant("[HB7]\r\n");
        s.ReadCfgFile();
        EXPECT_TRUE(s.Save());
        EXPECT_TRUE(readFile(plant).contains(c.line)) << readFile(plant).toStdString();
        RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
        s.ReadCfgFile();
        EXPECT_TRUE(s.Save());
    }
}

TEST_F(DriverSettingsTest, AChangeBeforeTheFirstLoadCountsToo)
{
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    OwnKeySettings untouched(&config);
    EXPECT_TRUE(untouched.Save());
    OwnKeySettings own(&config);
    own.SetOwn(3);
    EXPECT_FALSE(own.Save());
    CDriverSettings base(&config);
    base.SetRcNoAnswer(1);
    EXPECT_FALSE(base.Save());
}

TEST_F(DriverSettingsTest, AValueThatFailedToBeWrittenStaysUnsavedWhenThePlantCloses)
{
    // The plant's folder is gone, so the file cannot be written.
    RegistryFolder::set(RegLayer::User, kProductKey,
                        RegValue::fromString(QStringLiteral("CfgFile"), m_plantDir.filePath(QStringLiteral("weg/anlage.cfg"))));
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    CDriverSettings settings(&config);
    settings.SetRcNoAnswerWait(90);
    EXPECT_FALSE(settings.Save());
    RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
    settings.ReadCfgFile();
    EXPECT_FALSE(settings.Save());
    // A load forgets the change: what is held is what the (missing) file gave.
    settings.Load();
    EXPECT_TRUE(settings.Save());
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
