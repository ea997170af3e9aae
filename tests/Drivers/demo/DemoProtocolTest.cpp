/*
 * Checks the demo driver from its factory entry down to its settings. Reads succeed without
 * delivering data, and writes are answered with their own frame. The delay is saved through
 * storedTimeout's store, while RcNoAnswer and RcNoAnswerWait are saved in the plant file opened by
 * openPlant. WatchedDemo wraps the real ReadAnswer and GetValueFromAnswer, so tests can count the
 * answers read and see each write's answer frame and echoed value. PescaryFixture supplies the
 * plant, registry and resource helpers each test relies on.
 */
#include "DemoProtocol.h"
#include "DemoSettings.h"
#include "EventRecordTable.h"
#include "PescaryTestSupport.h"
#include "ResourceSource.h"
#include "TableResourceProvider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

// Formats bytes as lowercase hex pairs separated by spaces, so {0xEE, 0x02} becomes "ee 02". This
// matches the frame literals below.
QByteArray hexOf(std::span<const uint8_t> data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())).toHex(' ');
}

// The driver with its answers watched.
class WatchedDemo : public CDemoProtocol {
public:
    int answersRead = 0;
    std::vector<uint16_t> values;
    std::vector<QByteArray> writeAnswers;

    // Counts every answer read, including failed ones, and keeps the first kFrameSize bytes of
    // each write answer. The answer buffer must therefore hold at least kFrameSize bytes.
    int ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer) override
    {
        ++answersRead;
        const int rc = CDemoProtocol::ReadAnswer(request, answer);
        if (request.nKind == ProtocolRequest::Write)
            writeAnswers.push_back(hexOf(answer.first(kFrameSize)));
        return rc;
    }
    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, uint16_t* pValue,
                           uint16_t* pAnsweredId) override
    {
        const int rc = CDemoProtocol::GetValueFromAnswer(request, answer, pValue, pAnsweredId);
        // Only successful write answers with an output pointer are recorded, so values holds
        // exactly the echoed words.
        if (rc == 0 && request.nKind == ProtocolRequest::Write && pValue)
            values.push_back(*pValue);
        return rc;
    }
};

using DemoProtocolTest = PescaryFixture;

TEST_F(DemoProtocolTest, TheFactoryAlwaysChecksEchoes)
{
    const DriverDefinition& d = PescaryDriver();
    EXPECT_EQ(d.registryName, QStringLiteral("Demo"));
    EXPECT_EQ(d.driverKey, QStringLiteral("Pescary"));
    EXPECT_EQ(d.logName, QStringLiteral("Pescary"));
    EXPECT_EQ(LoadResString(d.productFileString),
              QStringLiteral("The product information file ist not available. Please reinstall your application."));
    EXPECT_EQ(LoadResString(d.logFailureString), QStringLiteral("Fehler beim Initialisieren des Log Systems !"));
    // Every flag value tried yields a protocol with echo checking switched on.
    for (int flag : {0, 1, 2}) {
        std::unique_ptr<CProtocol> p(d.create(flag));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetUseEcho(), 1) << flag;
    }
}

TEST_F(DemoProtocolTest, ConnectsWithoutATransport)
{
    CDemoProtocol p;
    EXPECT_EQ(p.IsConnected(), 0);
    EXPECT_EQ(p.GetAnswerTime(), 0);
    EXPECT_EQ(p.Connect(), 0);
    EXPECT_EQ(p.IsConnected(), 1);
    EXPECT_NE(p.GetAnswerTime(), 0);
    EXPECT_EQ(p.IsAnswerExpired(), 0);
    EXPECT_EQ(p.Disconnect(), 0);
    EXPECT_EQ(p.IsConnected(), 0);
}

TEST_F(DemoProtocolTest, ReadsSucceedAndDeliverNothing)
{
    // Not even connected: the program itself refuses calls then, the driver does not.
    CDemoProtocol p;
    // The outputs are filled with sentinels first, so an untouched output proves the read
    // delivered nothing.
    int value = 0x7F5A5A;
    EXPECT_EQ(p.ReadInteger(2, 501, &value), 0);
    EXPECT_EQ(value, 0x7F5A5A);

    char text[] = "Text";
    EXPECT_EQ(p.ReadString(2, 600, std::span<char>(text, 4), 4, 1), 0);
    EXPECT_EQ(QByteArray(text), QByteArray("Text"));

    uint16_t words[3] = {1, 2, 3};
    EXPECT_EQ(p.ReadBlock(2, 900, words, 3), 0);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[2], 3);

    // The table starts with one record, so the count of zero afterwards shows that ReadEventMemory
    // empties it rather than leaving it alone.
    EventRecordTable table(3);
    EventRecord old;
    old.type = EventRecord::Normal;
    ASSERT_TRUE(table.Add(old));
    EXPECT_EQ(p.ReadEventMemory(2, 2000, &table, 3), 0);
    EXPECT_EQ(table.GetCount(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table.GetAt(i), nullptr);
}

TEST_F(DemoProtocolTest, WritesAreAnsweredWithTheirOwnFrame)
{
    WatchedDemo p;
    ASSERT_EQ(p.Connect(), 0);
    EXPECT_EQ(p.WriteInteger(2, 501, 0x1234, 0), 0);
    // The echo check compared the written value with itself.
    EXPECT_EQ(p.values, std::vector<uint16_t>{0x1234});
    ASSERT_EQ(p.writeAnswers.size(), 1u);
    // The frame carries device 2 in the second byte and id 501 = 0x01F5 in the next two. The value
    // 0x1234 follows in the two after that.
    EXPECT_EQ(p.writeAnswers[0], QByteArray("ee 02 01 f5 12 34 fd c3"));

    EXPECT_EQ(p.WriteString(2, 600, "Pumpe", 6, 1), 0);
    EXPECT_EQ(p.WriteLanguageText(2, 12, "Ein", 16, 0), 0);
    EXPECT_EQ(p.ResetEventMemory(2, 2000), 0);
    // Adds 1 for the integer, 3 for "Pumpe" sent as six bytes, and 1 for the reset.
    // WriteLanguageText therefore adds no echoed value.
    EXPECT_EQ(p.values.size(), 1u + 3u + 1u); // the three words of the text and the reset
}

TEST_F(DemoProtocolTest, FramesOfTheFrameProtocolWithoutACountInReads)
{
    struct Case {
        int kind;
        int value;
        const char* frame;
    } cases[] = {
        {ProtocolRequest::Read, 69, "ff 03 03 84 00 00 fc 87"},
        {ProtocolRequest::Write, 0x1234, "ee 03 03 84 12 34 ff b3"},
        {ProtocolRequest::EventMemory, 1, "ee 03 03 84 00 01 ed 86"},
    };
    CDemoProtocol p;
    for (const Case& c : cases) {
        ProtocolRequest r;
        r.nKind = c.kind;
        r.nDeviceNr = 3;
        r.nID = 900;
        uint8_t message[100] = {};
        int length = 0;
        // Device 3 and id 900 = 0x0384 sit in bytes two to four of each frame. Only writes and
        // event-memory requests put their value in the next two bytes; the read's 69 leaves them
        // zero.
        EXPECT_EQ(p.BuildMessage(r, c.value, message, &length), 8);
        EXPECT_EQ(length, 8);
        EXPECT_EQ(hexOf(std::span<const uint8_t>(message, 8)), QByteArray(c.frame)) << c.kind;
    }
}

TEST_F(DemoProtocolTest, AfterNewPublishesTheSettingsOfThePlantAndTheRegistry)
{
    // The [CAN] section also sets RcNoAnswerWait, but the expected 0 shows only the unnamed
    // section is used. RetryCount is absent, so 10 is its default.
    openPlant("[]\r\nRcNoAnswer=1\r\nRcNoAnswerWait=0\r\nTimeoutStatusNoResponse=5\r\n[CAN]\r\nRcNoAnswerWait=99\r\n");
    setTimeout(250);
    WatchedDemo p;
    EXPECT_EQ(p.GetSettings(), nullptr);
    p.AfterNew();
    ASSERT_NE(p.GetSettings(), nullptr);
    // AfterNew both creates the settings and makes them the process-wide current ones, which
    // BeforeDelete undoes.
    EXPECT_EQ(ProtocolSettings::GetCurrent(), p.GetSettings());
    EXPECT_EQ(ProtocolSettings::RcNoAnswer(), 1);
    EXPECT_EQ(ProtocolSettings::RcNoAnswerWait(), 0);
    EXPECT_EQ(ProtocolSettings::TimeoutStatusNoResponse(), 5);
    EXPECT_EQ(ProtocolSettings::RetryCount(), 10);
    EXPECT_EQ(p.GetSettings()->GetTimeout(), 250);

    // A remote-control write is sent without waiting for its answer; an ordinary one waits.
    EXPECT_EQ(p.WriteInteger(1, 503, 7, 1), 0);
    EXPECT_EQ(p.answersRead, 0);
    EXPECT_EQ(p.WriteInteger(1, 503, 7, 0), 0);
    EXPECT_EQ(p.answersRead, 1);

    p.BeforeDelete();
    EXPECT_EQ(p.GetSettings(), nullptr);
    EXPECT_EQ(ProtocolSettings::GetCurrent(), nullptr);
}

TEST_F(DemoProtocolTest, SettingsKeepTheirDelayInTheRegistry)
{
    const QString plant = openPlant("[global]\r\nComDriver=Demo\r\n");
    {
        CDemoSettings settings(m_module->GetConfig());
        settings.Load();
        EXPECT_EQ(settings.GetTimeout(), 0);
        EXPECT_EQ(settings.GetSection(), QString());
        settings.SetTimeout(4500);
        settings.SetRcNoAnswer(1);
        ASSERT_TRUE(settings.Save());
    }
    // The delay lands in the registry, not the plant file. Save also writes RcNoAnswerWait=50 even
    // though it was never set.
    EXPECT_EQ(storedTimeout(), 4500u);
    EXPECT_EQ(readFile(plant), QByteArray("[global]\r\nComDriver=Demo\r\n[]\r\nRcNoAnswer=1\r\nRcNoAnswerWait=50\r\n"));

    CDemoSettings again(m_module->GetConfig());
    again.Load();
    EXPECT_EQ(again.GetTimeout(), 4500);
    EXPECT_EQ(again.GetRcNoAnswer(), 1);
}

// Without a plant file RcNoAnswer and RcNoAnswerWait cannot be stored: a change to one of them is
// no success, while the delay goes to the registry either way.
TEST_F(DemoProtocolTest, SettingsWithoutAPlantFailOnlyForAChangedPlantValue)
{
    // A null line means Save is expected to succeed, because nothing has to reach the plant file.
    const struct Case {
        const char* what;
        std::function<void(CDemoSettings&)> change;
        const char* line; // the plant file line the change makes; none for a value it does not keep
    } cases[] = {
        {"RcNoAnswer", [](CDemoSettings& s) { s.SetRcNoAnswer(1); }, "[]\r\nRcNoAnswer=1\r\n"},
        {"RcNoAnswerWait", [](CDemoSettings& s) { s.SetRcNoAnswerWait(80); }, "RcNoAnswerWait=80\r\n"},
        {"the delay alone", [](CDemoSettings&) {}, nullptr},
        {"TimeoutStatusNoResponse", [](CDemoSettings& s) { s.SetTimeoutStatusNoResponse(9); }, nullptr},
    };
    // The delay grows by one per case (101, 102, …), so each stored value proves that this case's
    // save reached the registry.
    quint32 timeout = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing CfgFile leaves the settings without a plant file to write to.
        RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
        CDemoSettings settings(m_module->GetConfig());
        settings.Load();
        c.change(settings);
        settings.SetTimeout(static_cast<int>(++timeout));
        EXPECT_EQ(settings.Save(), c.line == nullptr);
        EXPECT_EQ(storedTimeout(), timeout);
        if (!c.line)
            continue;
        // The pending plant value still cannot be stored, so a repeated save fails again.
        EXPECT_FALSE(settings.Save());

        // Once a plant is open the value goes there, and saving succeeds again.
        const QString plant = openPlant("[global]\r\nComDriver=Demo\r\n");
        settings.ReadCfgFile();
        EXPECT_TRUE(settings.Save());
        EXPECT_TRUE(readFile(plant).contains(c.line)) << readFile(plant).toStdString();
        // After the change has reached the plant file once, losing the plant no longer makes
        // saving fail.
        RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
        settings.ReadCfgFile();
        EXPECT_TRUE(settings.Save());
    }
}

TEST_F(DemoProtocolTest, DescriptionFromTheResourcesInUse)
{
    CDemoProtocol p;
    EXPECT_EQ(p.GetDescription(), QStringLiteral("Demo"));

    auto language = std::make_shared<TableResourceProvider>();
    language->table().setString(21100, QStringLiteral("Demonstration"));
    ResourceSource::module().setLanguageProvider(language);
    EXPECT_EQ(p.GetDescription(), QStringLiteral("Demonstration"));
    // The caller's buffer holds 259 characters.
    language->table().setString(21100, QString(300, u'x'));
    // A 300-character string is cut to 259 characters.
    EXPECT_EQ(p.GetDescription().size(), 259);
    ResourceSource::module().clearLanguage();
}

} // namespace
