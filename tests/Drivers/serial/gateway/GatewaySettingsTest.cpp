#include "GatewayProtocol.h"
#include "GatewaySettings.h"
#include "ProtocolSettings.h"
#include "SaphetTestSupport.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

using GatewaySettingsTest = SaphetFixture;

TEST_F(GatewaySettingsTest, DefaultsOfTheGateway)
{
    RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kSaphetKey, QStringLiteral("Port"));
    CGatewaySettings s(m_module->GetConfig());
    s.Load();
    EXPECT_EQ(s.GetSection(), QStringLiteral("HB7"));
    EXPECT_EQ(s.GetWriteReply(), 0);
    EXPECT_EQ(s.GetRetryCount(), 0);
    EXPECT_EQ(s.GetTimeoutRead(), 2500);
    EXPECT_EQ(s.GetReadReply(), 0);
    EXPECT_EQ(s.GetTimeoutReadNoAnswer(), 0);
    EXPECT_EQ(s.GetTimeoutReadError(), 1000);
    EXPECT_EQ(s.GetTimeoutWrite(), 100);
    EXPECT_EQ(s.GetExtStandardProtocol(), 0);
    EXPECT_EQ(s.GetRcNoAnswer(), 0);
    EXPECT_EQ(s.GetRcNoAnswerWait(), 50);
    EXPECT_EQ(s.GetTimeoutStatusNoResponse(), 30);
    EXPECT_EQ(s.GetVisValuesStartID(), 900);
    EXPECT_EQ(s.GetPort(), 1);
    EXPECT_EQ(s.GetBaud(), 9600);
    EXPECT_TRUE(s.IsKindOf(NB_RUNTIME_CLASS(CSerialSettings)));
}

TEST_F(GatewaySettingsTest, LoadsHB7RS232ConfigAndThePort)
{
    openPlant("[HB7]\r\nWriteReply=4\r\nTimeoutRead=700\r\nReadReply=3\r\nTimeoutReadNoAnswer=20\r\n"
              "TimeoutReadError=250\r\nTimeoutWrite=80\r\nExtStandardProtocol=1\r\nRcNoAnswer=1\r\n"
              "RcNoAnswerWait=75\r\nTimeoutStatusNoResponse=12\r\n"
              "[RS232]\r\nBaud=38400\r\nParity=2\r\nWriteDelay=5\r\n[Config]\r\nVisValuesStartID=66436\r\n");
    setPort(6);
    CGatewaySettings s(m_module->GetConfig());
    s.Load();
    EXPECT_EQ(s.GetWriteReply(), 4);
    EXPECT_EQ(s.GetTimeoutRead(), 700);
    EXPECT_EQ(s.GetReadReply(), 3);
    EXPECT_EQ(s.GetTimeoutReadNoAnswer(), 20);
    EXPECT_EQ(s.GetTimeoutReadError(), 250);
    EXPECT_EQ(s.GetTimeoutWrite(), 80);
    EXPECT_EQ(s.GetExtStandardProtocol(), 1);
    EXPECT_EQ(s.GetRcNoAnswer(), 1);
    EXPECT_EQ(s.GetRcNoAnswerWait(), 75);
    EXPECT_EQ(s.GetTimeoutStatusNoResponse(), 12);
    EXPECT_EQ(s.GetBaud(), 38400);
    EXPECT_EQ(s.GetParity(), EVENPARITY);
    EXPECT_EQ(s.GetWriteDelay(), 5);
    EXPECT_EQ(s.GetPort(), 6);
    // A 16-bit setting of the plant.
    EXPECT_EQ(s.GetVisValuesStartID(), 900);
}

TEST_F(GatewaySettingsTest, SaveWritesEveryKeyButTheReadOnlyOnes)
{
    const QString plant = openPlant("[HB7]\r\nTimeoutStatusNoResponse=12\r\n[Config]\r\nVisValuesStartID=950\r\n");
    CGatewaySettings s(m_module->GetConfig());
    s.Load();
    s.SetWriteReply(2);
    s.SetTimeoutRead(300);
    s.SetReadReply(4);
    s.SetTimeoutReadNoAnswer(10);
    s.SetTimeoutReadError(20);
    s.SetTimeoutWrite(30);
    s.SetExtStandardProtocol(1);
    s.SetRcNoAnswer(1);
    s.SetRcNoAnswerWait(40);
    s.SetTimeoutStatusNoResponse(99);
    s.SetPort(2);
    s.SetBaud(4800);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(storedPort(), 2u);
    EXPECT_EQ(readFile(plant),
              QByteArray("[HB7]\r\nTimeoutStatusNoResponse=12\r\nRcNoAnswer=1\r\nRcNoAnswerWait=40\r\nWriteReply=2\r\n"
                         "TimeoutRead=300\r\nReadReply=4\r\nTimeoutReadNoAnswer=10\r\nTimeoutReadError=20\r\n"
                         "TimeoutWrite=30\r\nExtStandardProtocol=1\r\n[Config]\r\nVisValuesStartID=950\r\n"
                         "[RS232]\r\nBaud=4800\r\nParity=0\r\nDataBits=8\r\nStopBits=0\r\nWriteDelay=0\r\n"));
}

TEST_F(GatewaySettingsTest, AChangedProtocolVariantFailsTheSaveWithoutAPlant)
{
    RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
    CGatewaySettings s(m_module->GetConfig());
    s.ReadCfgFile();
    EXPECT_TRUE(s.Save()) << "the defaults need no plant file";
    s.SetExtStandardProtocol(1);
    EXPECT_FALSE(s.Save());
    EXPECT_FALSE(s.Save()) << "still unsaved";
    const QString plant = openPlant("[HB7]\r\n");
    s.ReadCfgFile();
    EXPECT_TRUE(s.Save());
    EXPECT_TRUE(readFile(plant).contains("ExtStandardProtocol=1\r\n"));
}

TEST_F(GatewaySettingsTest, AfterNewPublishesTheSettingsForTheRequestLoop)
{
    openPlant(fastPlant("WriteReply=7\r\nRcNoAnswer=1\r\nRcNoAnswerWait=0\r\nTimeoutStatusNoResponse=9\r\n"
                        "ExtStandardProtocol=1\r\n"));
    CGatewayProtocol p(0);
    EXPECT_EQ(p.GetSettings(), nullptr);
    p.AfterNew();
    ASSERT_NE(p.GetSettings(), nullptr);
    EXPECT_EQ(ProtocolSettings::GetCurrent(), p.GetSettings());
    EXPECT_EQ(ProtocolSettings::RetryCount(), 7);
    EXPECT_EQ(ProtocolSettings::RcNoAnswer(), 1);
    EXPECT_EQ(ProtocolSettings::TimeoutStatusNoResponse(), 9);
    EXPECT_EQ(ProtocolSettings::ProtocolVariant(), 1);

    // A remote-control write goes out without waiting for its answer.
    ASSERT_EQ(p.Connect(), 0);
    m_gateway.injectFault(sim::KivGatewaySimulator::Fault::Silence, 1);
    EXPECT_EQ(p.WriteInteger(1, 503, 7, 1), 0);
    ASSERT_TRUE(m_gateway.waitForRequests(1, 5000));

    p.BeforeDelete();
    EXPECT_EQ(p.GetSettings(), nullptr);
    EXPECT_EQ(ProtocolSettings::GetCurrent(), nullptr);
}

} // namespace
