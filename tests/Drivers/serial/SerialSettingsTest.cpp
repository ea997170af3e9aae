/*
 * Tests serial driver settings split over two stores. The port number lives in the registry under
 * the driver key; the line and request settings live in a plant file whose path the CfgFile value
 * names. Line values come from the [RS232] section, whose section and key names match regardless
 * of case. Timeouts and repetitions come from the driver's own section, here [Tamvel] as set by
 * SectionSettings. Save writes both stores, and returns true only when every changed value reached
 * its store; without a plant file, the port is still written.
 */
#include "Config.h"
#include "DriverTestSupport.h"
#include "SerialSettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

// The driver key under which storedPort looks up the Port value.
const QString kDriverKey = kProductKey + QStringLiteral("\\Vostrel");

class SectionSettings : public CSerialSettings {
public:
    // Setting the section in the constructor makes Load and Save use [Tamvel] for the driver's own
    // keys.
    explicit SectionSettings(CConfig* config) : CSerialSettings(config) { SetSection(QStringLiteral("Tamvel")); }
};

class SerialSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_plantDir.isValid()); }

    // Writes the content to a fresh file in the temporary directory and sets CfgFile to its path,
    // so the next Load or ReadCfgFile sees it.
    QString openPlant(const QByteArray& content)
    {
        const QString path = m_plantDir.filePath(QStringLiteral("anlage.cfg"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), path));
        return path;
    }
    // Reads Port straight from the registry, bypassing any settings object, and gives nullopt when
    // the value is absent.
    static std::optional<quint32> storedPort()
    {
        RegValue v;
        if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, kDriverKey, QStringLiteral("Port"), v) != ERROR_SUCCESS)
            return std::nullopt;
        return v.dword();
    }

    RegistryFolder m_registry;
    QTemporaryDir m_plantDir;
};

TEST_F(SerialSettingsTest, DefaultsAreOneLineAt9600Baud8N1)
{
    // With neither a plant file nor a Port value, every getter returns its default.
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    SectionSettings s(&config);
    s.Load();
    EXPECT_EQ(s.GetPort(), 1);
    EXPECT_EQ(s.GetBaud(), 9600);
    EXPECT_EQ(s.GetParity(), NOPARITY);
    EXPECT_EQ(s.GetDataBits(), 8);
    EXPECT_EQ(s.GetStopBits(), ONESTOPBIT);
    EXPECT_EQ(s.GetTimeoutRead(), 1000);
    EXPECT_EQ(s.GetWriteDelay(), 0);
    const SerialLineSettings line = s.GetLineSettings();
    EXPECT_EQ(line.baudRate, 9600);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_TRUE(s.IsKindOf(NB_RUNTIME_CLASS(CDriverSettings)));
}

TEST_F(SerialSettingsTest, ThePortFromTheRegistryTheLineFromRS232)
{
    // Lower-case "rs232" and "parity" are still found, and parity 2 reads as EVENPARITY. The
    // Baud=300 in [Tamvel] is ignored, because the line comes from [RS232] only.
    openPlant("[rs232]\r\nBaud=19200\r\nparity=2\r\nDataBits=7\r\nStopBits=2\r\nWriteDelay=15\r\n"
              "[Tamvel]\r\nBaud=300\r\nRcNoAnswer=1\r\n");
    RegistryFolder::set(RegLayer::User, kDriverKey, RegValue::fromDWord(QStringLiteral("Port"), 4));
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    SectionSettings s(&config);
    s.Load();
    EXPECT_EQ(s.GetPort(), 4);
    EXPECT_EQ(s.GetBaud(), 19200);
    EXPECT_EQ(s.GetParity(), EVENPARITY);
    EXPECT_EQ(s.GetDataBits(), 7);
    EXPECT_EQ(s.GetStopBits(), TWOSTOPBITS);
    EXPECT_EQ(s.GetWriteDelay(), 15);
    EXPECT_EQ(s.GetRcNoAnswer(), 1);

    // Keys the file lacks keep what the object holds.
    openPlant("[RS232]\r\nParity=1\r\n");
    // ReadCfgFile picks up the newly named file, and Load then changes only Parity, where 1 reads
    // as ODDPARITY.
    s.ReadCfgFile();
    s.Load();
    EXPECT_EQ(s.GetBaud(), 19200);
    EXPECT_EQ(s.GetParity(), ODDPARITY);
}

TEST_F(SerialSettingsTest, SaveWritesThePortAndTheLineAndKeepsTheRestOfTheFile)
{
    const QString plant = openPlant("; Anlage\r\n[RS232]\r\nBaud=9600\r\n[global]\r\nComDriver=Direkt\r\n");
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    SectionSettings s(&config);
    s.Load();
    s.SetPort(3);
    s.SetBaud(57600);
    s.SetParity(MARKPARITY);
    s.SetDataBits(5);
    s.SetStopBits(ONE5STOPBITS);
    s.SetWriteDelay(40);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(storedPort(), 3u);
    // Values are rewritten in place and missing keys are added to [RS232], while the comment and
    // [global] stay untouched. The driver section is appended with every request setting at its
    // current value. The file holds the constants' numbers: MARKPARITY as 3, ONE5STOPBITS as 1.
    EXPECT_EQ(readFile(plant), QByteArray("; Anlage\r\n[RS232]\r\nBaud=57600\r\nParity=3\r\nDataBits=5\r\nStopBits=1\r\n"
                                          "WriteDelay=40\r\n[global]\r\nComDriver=Direkt\r\n[Tamvel]\r\nRcNoAnswer=0\r\n"
                                          "RcNoAnswerWait=50\r\nWriteReply=10\r\nTimeoutRead=1000\r\nReadReply=0\r\n"
                                          "TimeoutReadNoAnswer=0\r\nTimeoutReadError=0\r\nTimeoutWrite=0\r\n"));

    // A new object reading the same stores gets the saved values back.
    SectionSettings again(&config);
    again.Load();
    EXPECT_EQ(again.GetPort(), 3);
    EXPECT_EQ(again.GetBaud(), 57600);
    EXPECT_EQ(again.GetStopBits(), ONE5STOPBITS);
}

TEST_F(SerialSettingsTest, RepetitionsAndTimeOutsLiveInTheDriversSection)
{
    struct Key {
        const char* name;
        // Member function pointers let one table drive reading, changing and checking each key.
        int (CSerialSettings::*get)() const;
        void (CSerialSettings::*set)(int);
        int stored;
    };
    const Key keys[] = {
        {"WriteReply", &CSerialSettings::GetWriteReply, &CSerialSettings::SetWriteReply, 3},
        {"TimeoutRead", &CSerialSettings::GetTimeoutRead, &CSerialSettings::SetTimeoutRead, 77},
        {"ReadReply", &CSerialSettings::GetReadReply, &CSerialSettings::SetReadReply, 4},
        {"TimeoutReadNoAnswer", &CSerialSettings::GetTimeoutReadNoAnswer, &CSerialSettings::SetTimeoutReadNoAnswer, 25},
        {"TimeoutReadError", &CSerialSettings::GetTimeoutReadError, &CSerialSettings::SetTimeoutReadError, 250},
        {"TimeoutWrite", &CSerialSettings::GetTimeoutWrite, &CSerialSettings::SetTimeoutWrite, 60},
    };
    // Each key is read from the driver's section only; [RS232] holds none of them.
    QByteArray plant = "[RS232]\r\n";
    for (const Key& k : keys)
        plant += QByteArray(k.name) + "=9999\r\n";
    plant += "[Tamvel]\r\n";
    for (const Key& k : keys)
        plant += QByteArray(k.name) + '=' + QByteArray::number(k.stored) + "\r\n";
    const QString path = openPlant(plant);
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    SectionSettings s(&config);
    s.Load();
    for (const Key& k : keys)
        EXPECT_EQ((s.*k.get)(), k.stored) << k.name;
    EXPECT_EQ(s.GetRetryCount(), 3);

    // Saved where they were read, the file otherwise as it was.
    for (const Key& k : keys)
        (s.*k.set)(k.stored + 1);
    // Each setter is given the stored value plus one, so a reload proves the save went through.
    ASSERT_TRUE(s.Save());
    SectionSettings again(&config);
    again.Load();
    for (const Key& k : keys)
        EXPECT_EQ((again.*k.get)(), k.stored + 1) << k.name;
    // The decoy value in [RS232] survives, so Save writes these keys only to the driver section.
    EXPECT_TRUE(readFile(path).contains("TimeoutReadNoAnswer=9999\r\n"));
}

TEST_F(SerialSettingsTest, WithoutAPlantFileOnlyThePortIsKept)
{
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    SectionSettings s(&config);
    // No CfgFile is set and Load is never called. The changed baud rate has nowhere to go, so Save
    // fails, yet the port is written and a fresh object falls back to 9600.
    s.SetPort(8);
    s.SetBaud(1200);
    // The baud rate had nowhere to go.
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(storedPort(), 8u);
    SectionSettings again(&config);
    again.Load();
    EXPECT_EQ(again.GetPort(), 8);
    EXPECT_EQ(again.GetBaud(), 9600);
}

// Without a plant file the line and request settings cannot be stored: a change to one of them is
// no success, while the port is written either way.
TEST_F(SerialSettingsTest, AChangedPlantValueFailsTheSaveWithoutAPlant)
{
    const struct Case {
        const char* line; // the plant file line the change makes
        std::function<void(CSerialSettings&)> change;
    } cases[] = {
        {"Baud=1200", [](CSerialSettings& s) { s.SetBaud(1200); }},
        {"Parity=2", [](CSerialSettings& s) { s.SetParity(EVENPARITY); }},
        {"DataBits=7", [](CSerialSettings& s) { s.SetDataBits(7); }},
        {"StopBits=2", [](CSerialSettings& s) { s.SetStopBits(TWOSTOPBITS); }},
        {"WriteDelay=15", [](CSerialSettings& s) { s.SetWriteDelay(15); }},
        {"WriteReply=3", [](CSerialSettings& s) { s.SetWriteReply(3); }},
        {"TimeoutRead=77", [](CSerialSettings& s) { s.SetTimeoutRead(77); }},
        {"ReadReply=4", [](CSerialSettings& s) { s.SetReadReply(4); }},
        {"TimeoutReadNoAnswer=25", [](CSerialSettings& s) { s.SetTimeoutReadNoAnswer(25); }},
        {"TimeoutReadError=250", [](CSerialSettings& s) { s.SetTimeoutReadError(250); }},
        {"TimeoutWrite=60", [](CSerialSettings& s) { s.SetTimeoutWrite(60); }},
        {"RcNoAnswer=1", [](CSerialSettings& s) { s.SetRcNoAnswer(1); }},
        {"RcNoAnswerWait=70", [](CSerialSettings& s) { s.SetRcNoAnswerWait(70); }},
    };
    // Each case starts with CfgFile removed and checks that a save of the port alone succeeds. It
    // then checks that the one changed plant value makes Save fail, while the port is still
    // written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
        CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
        SectionSettings s(&config);
        s.Load();
        s.SetPort(2);
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(storedPort(), 2u);
        c.change(s);
        s.SetPort(6);
        EXPECT_FALSE(s.Save());
        EXPECT_EQ(storedPort(), 6u);
        // Still unsaved, so still no success.
        EXPECT_FALSE(s.Save());

        // Once a plant is open the value goes there, and saving succeeds again.
        const QString plant = openPlant("[Tamvel]\r\n");
        // ReadCfgFile makes the object see the new file, and the still-pending value is written
        // there by Save.
        s.ReadCfgFile();
        EXPECT_TRUE(s.Save());
        EXPECT_TRUE(readFile(plant).contains(QByteArray(c.line) + "\r\n")) << readFile(plant).toStdString();
        // With the plant unset again and nothing left pending, Save succeeds without a file.
        RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
        s.ReadCfgFile();
        EXPECT_TRUE(s.Save());
    }
}

TEST_F(SerialSettingsTest, ValuesTheFileDoesNotKeepSaveWithoutAPlant)
{
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    SectionSettings s(&config);
    s.Load();
    s.SetPort(9);
    // TimeoutStatusNoResponse and ProtocolVariant are not plant values, so changing them does not
    // make a save without a plant fail.
    s.SetTimeoutStatusNoResponse(5);
    s.SetProtocolVariant(1);
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(storedPort(), 9u);
}

TEST_F(SerialSettingsTest, APlantWriteThatFailedKeepsTheValuesUnsaved)
{
    // CfgFile names a file inside a subdirectory that does not exist, so writing the plant fails.
    RegistryFolder::set(RegLayer::User, kProductKey,
                        RegValue::fromString(QStringLiteral("CfgFile"), m_plantDir.filePath(QStringLiteral("weg/anlage.cfg"))));
    CConfig config(kDriverKey, HKEY_LOCAL_MACHINE);
    SectionSettings s(&config);
    s.SetWriteDelay(20);
    s.SetPort(4);
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(storedPort(), 4u);
    RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
    // The values from the failed write stay pending, so even with no plant configured, Save keeps
    // returning false.
    s.ReadCfgFile();
    EXPECT_FALSE(s.Save());
}

} // namespace
