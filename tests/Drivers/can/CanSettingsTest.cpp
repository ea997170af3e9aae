/*
 * Tests for the CAN driver settings classes CCanSettings and CCan3Settings, which take bus values
 * from the [CAN] and [Config] sections of a plant file and board values from the driver's registry
 * key through a CConfig. The plant file is the one named by CfgFile in the product key. Each test
 * gets its own RegistryFolder and a new temporary folder for the plant file. Load reads both
 * sources, and ReadCfgFile follows a changed CfgFile. Save writes each value back to where it was
 * read from, and reports failure while a changed plant value has no file to go to.
 */
#include "Can3Settings.h"
#include "CanSettings.h"
#include "Config.h"
#include "DriverTestSupport.h"
#include "PrivateProfile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

// These are the two driver keys under the product key. CCanSettings is used with the first and
// CCan3Settings with the second, so their registry values never mix.
const QString kTolvaneKey = kProductKey + QStringLiteral("\\Tolvane");
const QString kQuorbelKey = kProductKey + QStringLiteral("\\Quorbel");

class CanSettingsTest : public ::testing::Test {
protected:
    // If the temporary folder could not be created, every openPlant write would fail, so the test
    // stops here instead.
    void SetUp() override { ASSERT_TRUE(m_plantDir.isValid()); }

    // Writes content as the plant file, truncating any earlier file at the same path, and points
    // CfgFile at it. Settings that are already loaded see the new file only after ReadCfgFile. The
    // path is returned so the test can read the file back after a save.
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
    static void setDWord(const QString& key, const QString& name, quint32 value)
    {
        RegistryFolder::set(RegLayer::User, key, RegValue::fromDWord(name, value));
    }
    // Reads a DWORD back through the HKEY_LOCAL_MACHINE root that the tests' CConfig objects use.
    // It returns nullopt when the value is missing, so a comparison with a number fails instead of
    // passing by chance.
    static std::optional<quint32> dword(const QString& key, const QString& name)
    {
        RegValue v;
        if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, key, name, v) != ERROR_SUCCESS)
            return std::nullopt;
        return v.dword();
    }

    RegistryFolder m_registry;
    QTemporaryDir m_plantDir;
};

TEST_F(CanSettingsTest, Defaults)
{
    // There is no plant file and the registry keys are empty, so Load gives the built-in defaults.
    // The baud 7171 is 0x1C03: its low byte is the BT0 of 0x03 and its high byte the BT1 of 0x1C.
    CConfig config(kTolvaneKey, HKEY_LOCAL_MACHINE);
    CCanSettings s(&config);
    s.Load();
    EXPECT_EQ(s.GetSection(), QStringLiteral("CAN"));
    EXPECT_EQ(s.GetRetryCount(), 10);
    EXPECT_EQ(s.GetBaud(), 7171);
    EXPECT_EQ(s.GetBT0(), 0x03);
    EXPECT_EQ(s.GetBT1(), 0x1C);
    EXPECT_EQ(s.GetTimeoutRead(), 500);
    EXPECT_EQ(s.GetWriteCanId(), 831);
    EXPECT_EQ(s.GetBufferOffset(), 1);
    EXPECT_EQ(s.GetVisValuesStartId(), 900);
    EXPECT_EQ(s.GetVisValuesCount(), 69);
    EXPECT_EQ(s.GetChip(), 0);
    EXPECT_EQ(s.GetProtocol(), 0);
    EXPECT_TRUE(s.GetIdMappings().empty());
    EXPECT_EQ(s.GetDownloadVci(), 1);
    EXPECT_EQ(s.GetTestBoard(), 1);
    EXPECT_EQ(s.GetBoardType(), 1);
    EXPECT_EQ(s.GetIrq(), 5);
    EXPECT_EQ(s.GetSegment(), 0xD000);
    EXPECT_EQ(s.GetUseXatReg(), 1);
    EXPECT_EQ(s.GetXatRegBoardType(), 100);
    EXPECT_EQ(s.GetXatRegBoardIndex(), 0);

    // CCan3Settings starts with protocol 1, where CCanSettings starts with 0.
    CConfig config3(kQuorbelKey, HKEY_LOCAL_MACHINE);
    CCan3Settings s3(&config3);
    s3.Load();
    EXPECT_EQ(s3.GetProtocol(), 1);
    EXPECT_EQ(s3.GetBoardId(), 0);
    EXPECT_EQ(s3.GetTimeoutRead(), 500);
}

TEST_F(CanSettingsTest, LoadsThePlantsSectionsAndTheDriversKey)
{
    // Plant values are decimal text, so Baud=5120 reads back as 0x1400.
    openPlant("[CAN]\r\nWriteReply=3\r\nBaud=5120\r\nTimeoutRead=250\r\nWriteCanID=900\r\nBufferOffset=0\r\n"
              "TimeoutStatusNoResponse=7\r\n[Config]\r\nVisValuesStartID=65636\r\nVisValuesCount=30\r\n");
    setDWord(kTolvaneKey, QStringLiteral("Chip"), 1);
    setDWord(kTolvaneKey, QStringLiteral("Protocol"), 1);
    setDWord(kTolvaneKey, QStringLiteral("UseXATReg"), 0);
    setDWord(kTolvaneKey, QStringLiteral("BoardType"), 7);
    setDWord(kTolvaneKey, QStringLiteral("BoardNo"), 3);
    // The mapping table is stored as a binary value, and the test expects it to load as CAN id 801
    // for device 2 and 802 for device 3.
    RegistryFolder::set(RegLayer::User, kTolvaneKey,
                        RegValue::fromBinary(QStringLiteral("ID-Mappings"), QByteArray::fromHex("02002103020022030300")));
    CConfig config(kTolvaneKey, HKEY_LOCAL_MACHINE);
    CCanSettings s(&config);
    s.Load();
    EXPECT_EQ(s.GetRetryCount(), 3);
    EXPECT_EQ(s.GetBaud(), 0x1400);
    EXPECT_EQ(s.GetTimeoutRead(), 250);
    EXPECT_EQ(s.GetWriteCanId(), 900);
    EXPECT_EQ(s.GetBufferOffset(), 0);
    EXPECT_EQ(s.GetTimeoutStatusNoResponse(), 7);
    // 16 bits, as the main program keeps it.
    EXPECT_EQ(s.GetVisValuesStartId(), 100);
    EXPECT_EQ(s.GetVisValuesCount(), 30);
    EXPECT_EQ(s.GetChip(), 1);
    EXPECT_EQ(s.GetProtocol(), 1);
    // Board type 7 with BoardNo 3 gives the board number as the board parameter.
    EXPECT_EQ(s.GetBoardParameter(), 3);
    EXPECT_EQ(s.GetIdMappings(), (CanIdMap{{801, 2}, {802, 3}}));

    // A plant without the keys keeps what the one before set.
    openPlant("[CAN]\r\n");
    // ReadCfgFile picks up the rewritten file. The missing TimeoutRead does not reset the value to
    // its default 500, and the registry still holds both mappings.
    s.ReadCfgFile();
    s.Load();
    EXPECT_EQ(s.GetTimeoutRead(), 250);
    EXPECT_EQ(s.GetIdMappings().size(), 2u);
}

TEST_F(CanSettingsTest, SavesWhereItReads)
{
    // The leading comment line lets the test check that saving rewrites the keys in place rather
    // than replacing the whole file.
    const QString plant = openPlant("; Anlage\r\n[CAN]\r\nBaud=7171\r\n");
    CConfig config(kQuorbelKey, HKEY_LOCAL_MACHINE);
    CCan3Settings s(&config);
    s.Load();
    s.SetRetryCount(4);
    // 0x1C01 is written as decimal, Baud=7169.
    s.SetBaud(0x1C01);
    s.SetTimeoutRead(1000);
    s.SetWriteCanId(830);
    s.SetBufferOffset(2);
    s.SetChip(1);
    s.SetProtocol(2);
    s.SetBoardId(Q_INT64_C(0x123456789A));
    s.SetIdMappings({{805, 9}});
    ASSERT_TRUE(s.Save());

    const QByteArray text = readFile(plant);
    // RcNoAnswer and RcNoAnswerWait were never set, yet their defaults 0 and 50 are written with
    // the rest of [CAN]. Nothing from [Config] is written.
    for (const char* line : {"WriteReply=4", "Baud=7169", "TimeoutRead=1000", "WriteCanID=830", "BufferOffset=2",
                             "RcNoAnswer=0", "RcNoAnswerWait=50"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
    EXPECT_TRUE(text.startsWith("; Anlage\r\n"));
    EXPECT_FALSE(text.contains("VisValues"));
    EXPECT_EQ(dword(kQuorbelKey, QStringLiteral("Chip")), 1u);
    EXPECT_EQ(dword(kQuorbelKey, QStringLiteral("Protocol")), 2u);
    // The board id is kept as decimal text, so the 40-bit value 0x123456789A survives as
    // 78187493530, which a DWORD could not hold.
    EXPECT_EQ(RegistryFolder::text(RegLayer::User, kQuorbelKey, QStringLiteral("BoardId")), QStringLiteral("78187493530"));

    // A second object over the same CConfig shows that the values come back from the file and the
    // registry, not from s.
    CCan3Settings again(&config);
    again.Load();
    EXPECT_EQ(again.GetBoardId(), Q_INT64_C(0x123456789A));
    EXPECT_EQ(again.GetIdMappings(), (CanIdMap{{805, 9}}));
    EXPECT_EQ(again.GetRetryCount(), 4);
}

TEST_F(CanSettingsTest, TolvaneSavesItsBoard)
{
    CConfig config(kTolvaneKey, HKEY_LOCAL_MACHINE);
    CCanSettings s(&config);
    s.SetUseXatReg(0);
    s.SetBoardType(2);
    s.SetLpt(1);
    s.SetXatRegBoardIndex(4);
    // No plant open: the registry values are written all the same.
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(dword(kTolvaneKey, QStringLiteral("UseXATReg")), 0u);
    EXPECT_EQ(dword(kTolvaneKey, QStringLiteral("BoardType")), 2u);
    EXPECT_EQ(dword(kTolvaneKey, QStringLiteral("LPT")), 1u);
    EXPECT_EQ(dword(kTolvaneKey, QStringLiteral("XATRegBoardIndex")), 4u);
    // Segment was never set, yet its default 0xD000 is written with the others.
    EXPECT_EQ(dword(kTolvaneKey, QStringLiteral("Segment")), 0xD000u);
}

// Without a plant file the [CAN] keys cannot be stored: a change to one of them is no success,
// while the registry values are written either way.
TEST_F(CanSettingsTest, ChangedPlantValuesFailTheSaveWithoutAPlant)
{
    // Each case pairs a setter with the plant line it produces. Every value differs from its
    // default (WriteReply 10, Baud 7171, TimeoutRead 500, WriteCanID 831, BufferOffset 1,
    // RcNoAnswer 0, RcNoAnswerWait 50), so each one counts as a change.
    const struct Case {
        const char* line; // the plant file line the change makes
        std::function<void(CCanSettings&)> change;
    } cases[] = {
        {"WriteReply=4", [](CCanSettings& s) { s.SetRetryCount(4); }},
        {"Baud=7169", [](CCanSettings& s) { s.SetBaud(0x1C01); }},
        {"TimeoutRead=900", [](CCanSettings& s) { s.SetTimeoutRead(900); }},
        {"WriteCanID=830", [](CCanSettings& s) { s.SetWriteCanId(830); }},
        {"BufferOffset=0", [](CCanSettings& s) { s.SetBufferOffset(0); }},
        {"RcNoAnswer=1", [](CCanSettings& s) { s.SetRcNoAnswer(1); }},
        {"RcNoAnswerWait=70", [](CCanSettings& s) { s.SetRcNoAnswerWait(70); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CConfig config(kTolvaneKey, HKEY_LOCAL_MACHINE);
        CCanSettings s(&config);
        s.Load();
        // A change to a registry value alone saves without a plant file, so the failure that
        // follows comes from the plant value only.
        s.SetChip(1);
        ASSERT_TRUE(s.Save());
        c.change(s);
        s.SetChip(0);
        // Save fails because of the plant value, but Chip still reaches the registry, as the next
        // check reads.
        EXPECT_FALSE(s.Save());
        EXPECT_EQ(dword(kTolvaneKey, QStringLiteral("Chip")), 0u);
        // Still unsaved, so still no success.
        EXPECT_FALSE(s.Save());

        // Once a plant is open the value goes there, and saving succeeds again.
        const QString plant = openPlant("[CAN]\r\n");
        s.ReadCfgFile();
        EXPECT_TRUE(s.Save());
        EXPECT_TRUE(readFile(plant).contains(c.line));
        // CfgFile is cleared again. The value has already been written, so nothing is pending and
        // Save succeeds without a file.
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), QString()));
        s.ReadCfgFile();
        EXPECT_TRUE(s.Save());
    }
}

// A plant value whose write failed counts as unsaved until it is written: saving without a plant
// file afterwards is no success either.
TEST_F(CanSettingsTest, APlantValueThatFailedToBeWrittenStaysUnsaved)
{
    CConfig config(kTolvaneKey, HKEY_LOCAL_MACHINE);
    CCanSettings s(&config);
    s.Load();
    // A plant file in a folder that does not exist cannot be written.
    RegistryFolder::set(RegLayer::User, kProductKey,
                        RegValue::fromString(QStringLiteral("CfgFile"), m_plantDir.filePath(QStringLiteral("fehlt/anlage.cfg"))));
    s.ReadCfgFile();
    s.SetTimeoutRead(900);
    // TimeoutRead 900 cannot reach the missing folder, so Save fails and the value stays pending.
    EXPECT_FALSE(s.Save());
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), QString()));
    s.ReadCfgFile();
    // Taking the file away does not drop the pending value, so Save still fails.
    EXPECT_FALSE(s.Save());

    const QString plant = openPlant("[CAN]\r\n");
    s.ReadCfgFile();
    // Save succeeds only once a writable file takes the value.
    EXPECT_TRUE(s.Save());
    EXPECT_TRUE(readFile(plant).contains("TimeoutRead=900"));
}

TEST_F(CanSettingsTest, TheBoardParameterFollowsTheBoardType)
{
    // The board parameter needs no config here: a null CConfig is enough for these setters and
    // getters.
    CCanSettings s(nullptr);
    s.SetSegment(0xC800);
    s.SetLpt(1);
    s.SetPcmcia(2);
    s.SetBoardNo(9);
    // Each pair is a board type and the parameter it should give. Types 0, 1, 5 and 100 give the
    // segment 0xC800. Type 2 gives the LPT value 1 and type 3 the PCMCIA value 2. Types 6, 11, 13
    // and 50 give the board number 9, and types 4 and 12 give 0.
    const std::pair<int, int> cases[] = {{0, 0xC800}, {1, 0xC800}, {5, 0xC800}, {100, 0xC800}, {2, 1}, {3, 2},
                                         {6, 9},      {11, 9},      {13, 9},      {50, 9},        {4, 0}, {12, 0}};
    for (const auto& [type, parameter] : cases) {
        s.SetBoardType(type);
        EXPECT_EQ(s.GetBoardParameter(), parameter) << type;
    }
}

TEST_F(CanSettingsTest, IdMappingsInTheirStoredForm)
{
    EXPECT_EQ(CCanBusSettings::StoreIdMappings({{801, 2}, {802, 3}}).toHex(), QByteArray("02002103020022030300"));
    // An empty map is stored as two zero bytes.
    EXPECT_EQ(CCanBusSettings::StoreIdMappings({}).toHex(), QByteArray("0000"));

    struct Case {
        const char* what;
        QByteArray data;
        bool ok;
        size_t entries;
    } cases[] = {
        {"two entries", QByteArray::fromHex("02002103020022030300"), true, 2},
        {"count too large", QByteArray::fromHex("03002103020022030300"), false, 0},
        {"a byte short", QByteArray::fromHex("020021030200220303"), false, 0},
        {"empty", QByteArray(), false, 0},
        {"long count", QByteArray::fromHex("ffff010000002103020"  "0"), true, 1},
        {"long count too large", QByteArray::fromHex("ffffffffff7f2103"), false, 0},
    };
    // Each load starts from a map holding one entry. A successful load replaces it with the loaded
    // entries, and a failed load must leave it untouched.
    for (const Case& c : cases) {
        CanIdMap map{{830, 1}};
        EXPECT_EQ(CCanBusSettings::LoadIdMappings(c.data, map), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(map.size(), c.entries) << c.what;
        } else {
            EXPECT_EQ(map, (CanIdMap{{830, 1}})) << c.what;
        }
    }

    // A bad value leaves the map that was loaded before.
    CConfig config(kTolvaneKey, HKEY_LOCAL_MACHINE);
    CCanSettings s(&config);
    s.SetIdMappings({{810, 4}});
    RegistryFolder::set(RegLayer::User, kTolvaneKey,
                        RegValue::fromBinary(QStringLiteral("ID-Mappings"), QByteArray::fromHex("0900")));
    // The registry value is malformed, so Load keeps the map that was set before instead of
    // clearing it.
    s.Load();
    EXPECT_EQ(s.GetIdMappings(), (CanIdMap{{810, 4}}));
}

} // namespace
