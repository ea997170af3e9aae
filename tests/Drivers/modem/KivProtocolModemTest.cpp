// The modem driver's protocol object against the modem simulator with the gateway simulator
// behind it: the connect dialog, requests over the call, hanging up, and the report of a lost
// carrier.
#include "DialogControls.h"
#include "KivProtocolModem.h"
#include "LintraveTestSupport.h"
#include "MessageTarget.h"
#include "ModalDialog.h"
#include "ModemConnectDlg.h"
#include "ModemPort.h"
#include "ModemSettings.h"
#include "ModemSettingsDlg.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <thread>

using namespace nb;
using namespace nb::test;
using sim::ModemSimulator;

namespace {

// The cast gives null when the id names no control or a control that is not a button, and the
// callers click the result without checking.
QPushButton* button(const QWidget* dialog, unsigned id)
{
    return qobject_cast<QPushButton*>(DialogControls::Find(dialog, id));
}

QString statusOf(const CModemConnectDlg& d)
{
    return d.GetStatusText();
}

// Builds on the fixture's modem and gateway simulators with a protocol object whose plant dials
// 0815, the number the fixture routes to the gateway, plus a message target that counts loss
// reports.
class KivProtocolModemTest : public LintraveFixture {
protected:
    void SetUp() override
    {
        LintraveFixture::SetUp();
        // The plant is written before AfterNew, and the tests that change the plant or the port
        // call AfterNew again afterwards.
        openPlant(fastModemPlant("PhoneNumber=0815\r\n"));
        m_protocol = std::make_unique<CKivProtocolModem>(0);
        m_protocol->AfterNew();
        // Only WM_CONNECTION_LOST with wParam 1 and lParam 0 counts as a loss report; any other
        // posted message leaves m_lost unchanged.
        m_messages.setHandler([this](const PostedMessage& m) {
            if (m.message == CKivProtocolModem::WM_CONNECTION_LOST && m.wParam == 1 && m.lParam == 0)
                ++m_lost;
        });
    }
    void TearDown() override
    {
        // The protocol object is taken down before the fixture stops the simulators it talks to.
        m_protocol->BeforeDelete();
        m_protocol.reset();
        LintraveFixture::TearDown();
    }

    // Dials from the connect dialog and waits for it to close with the call standing.
    int connect()
    {
        // OnModal runs the lambda when Connect shows the dialog modally. The wait ends only once
        // the dialog holds a result other than -1 and no dial is running.
        OnModal<CModemConnectDlg> dial([](CModemConnectDlg& d) {
            button(&d, CModemConnectDlg::IDC_DIAL)->click();
            // A dial that fails leaves the dialog open; the failed check closes it.
            ASSERT_TRUE(WaitUntil([&] { return d.GetResult() != -1 && !d.IsDialling(); }, kWaitMs));
            ASSERT_EQ(d.GetResult(), 0) << d.GetStatusText().toStdString();
        });
        // Connect blocks until the dialog closes, so dial.ran() is checked afterwards.
        const int result = m_protocol->Connect();
        EXPECT_TRUE(dial.ran());
        return result;
    }
    // The carrier comes up on its own after the call connects, so it is polled for up to kWaitMs.
    bool carrierSeen() { return WaitUntil([&] { return m_protocol->GetPort().HasCarrier(); }, kWaitMs); }

    std::unique_ptr<CKivProtocolModem> m_protocol;
    MessageTarget m_messages;
    int m_lost = 0;
};

TEST_F(KivProtocolModemTest, TheDescriptionIsTheModemString)
{
    EXPECT_EQ(m_protocol->GetDescription(), QStringLiteral("Modem"));
}

TEST_F(KivProtocolModemTest, ADialledCallCarriesTheGatewaysRequestsUntilItIsHungUp)
{
    OnModal<CModemConnectDlg> dial([](CModemConnectDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Modemverbindung zu Gateway herstellen"));
        auto* number = qobject_cast<QLineEdit*>(d.GetDlgItem(CModemConnectDlg::IDC_PHONE_NUMBER));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->text(), QStringLiteral("0815"));
        EXPECT_TRUE(number->isEnabled());
        // While the dial runs, both the Dial button and the number field are disabled.
        button(&d, CModemConnectDlg::IDC_DIAL)->click();
        EXPECT_FALSE(button(&d, CModemConnectDlg::IDC_DIAL)->isEnabled());
        EXPECT_FALSE(number->isEnabled());
    });
    EXPECT_EQ(m_protocol->Connect(), 0);
    EXPECT_EQ(m_protocol->GetLastConnectResult(), 0);
    // The modem received the init command, then the dial command made of "P" and the plant's
    // number.
    EXPECT_EQ(m_modem.commands(), (std::vector<QByteArray>{"ATH", "P0815"}));
    ASSERT_TRUE(carrierSeen());
    EXPECT_NE(m_protocol->IsConnected(), 0);

    int value = 0;
    EXPECT_EQ(m_protocol->ReadInteger(1, 12, &value), 0);
    EXPECT_EQ(value, 4711);
    EXPECT_EQ(m_protocol->WriteInteger(1, 13, 815, 0), 0);
    EXPECT_EQ(m_gateway.word(1, 13), 815);
    ASSERT_EQ(m_gateway.requests().size(), 2u);
    // The first request is the read of word 12 on device 1, framed by "KIV" and the gateway
    // simulator's check string over its body.
    EXPECT_EQ(m_gateway.requests()[0], "KIVR1012+00001" + sim::KivGatewaySimulator::checkString("R1012+00001"));
    // Every request line ends with a carriage return, which the gateway takes for no request.
    // (The gateway holds the last two bytes back as the possible start of a request.)
    const QByteArray between = m_gateway.garbage();
    // At least one carriage return was sent between the requests, and nothing else was.
    EXPECT_FALSE(between.isEmpty());
    EXPECT_EQ(between.count('\r'), between.size()) << between.toStdString();

    // Disconnect closes the port, so IsConnected drops to 0 at once.
    EXPECT_EQ(m_protocol->Disconnect(), 0);
    EXPECT_FALSE(m_protocol->GetPort().IsOpen());
    EXPECT_EQ(m_protocol->IsConnected(), 0);
    // The modem hangs up on the hang-up text, sent as it stands (the escape, then the command
    // with its "^M"): closing the port sends what was written before it lets go of the line.
    ASSERT_TRUE(m_modem.waitForState(ModemSimulator::State::Command, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return m_modem.commands().size() > 2; }, kWaitMs));
    EXPECT_EQ(m_modem.commands()[2], QByteArray("ATH^M"));
    // Not connected: nothing to hang up.
    EXPECT_EQ(m_protocol->Disconnect(), 0);
}

TEST_F(KivProtocolModemTest, AFailedInitialisationShowsItsCodeAndLeavesTheDialogOpen)
{
    // An error answer to the init gives the code -15 in the status line and closes the port, while
    // the dialog stays open.
    m_modem.injectFault(ModemSimulator::Fault::Error);
    OnModal<CModemConnectDlg> dial([this](CModemConnectDlg& d) {
        button(&d, CModemConnectDlg::IDC_DIAL)->click();
        ASSERT_TRUE(WaitUntil([&] { return d.GetResult() != -1 && !d.IsDialling(); }, kWaitMs));
        // The Dial button is enabled again after the failure, so the user can retry before
        // cancelling.
        ASSERT_TRUE(WaitUntil([&] { return button(&d, CModemConnectDlg::IDC_DIAL)->isEnabled(); }, kWaitMs));
        EXPECT_EQ(statusOf(d),
                  QStringLiteral("Beim Herstellen der Modemverbindung ist ein Fehler aufgetreten (-15)."));
        EXPECT_FALSE(m_protocol->GetPort().IsOpen());
        EXPECT_TRUE(d.isVisible());
        button(&d, CModemConnectDlg::IDC_CANCEL)->click();
    });
    // Cancel closes the dialog, and Connect then reports kNoConnection.
    EXPECT_EQ(m_protocol->Connect(), CKivProtocolModem::kNoConnection);
    EXPECT_TRUE(dial.ran());
    EXPECT_EQ(m_protocol->GetLastConnectResult(), CKivProtocolModem::kNoConnection);
}

TEST_F(KivProtocolModemTest, CancelDuringTheDialKeepsTheDialogOpenAndASecondCancelClosesIt)
{
    // A 60 s dial delay keeps the modem in Dialling, so the first Cancel lands mid-dial and stops
    // the dial without closing the dialog.
    m_modem.setDialDelay(60000);
    OnModal<CModemConnectDlg> dial([this](CModemConnectDlg& d) {
        button(&d, CModemConnectDlg::IDC_DIAL)->click();
        ASSERT_TRUE(m_modem.waitForState(ModemSimulator::State::Dialling, kWaitMs));
        button(&d, CModemConnectDlg::IDC_CANCEL)->click();
        EXPECT_FALSE(d.IsDialling());
        EXPECT_FALSE(m_protocol->GetPort().IsOpen());
        EXPECT_EQ(statusOf(d), QStringLiteral("Der Verbindungsaufbau wurde abgebrochen."));
        // The worker's own last report changes nothing.
        WaitUntil([] { return false; }, 50);
        EXPECT_EQ(statusOf(d), QStringLiteral("Der Verbindungsaufbau wurde abgebrochen."));
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(button(&d, CModemConnectDlg::IDC_DIAL)->isEnabled());
        button(&d, CModemConnectDlg::IDC_CANCEL)->click();
    });
    EXPECT_EQ(m_protocol->Connect(), CKivProtocolModem::kNoConnection);
    EXPECT_TRUE(dial.ran());
    EXPECT_TRUE(m_modem.waitForState(ModemSimulator::State::Command, kWaitMs));
    // Closing the port after the cancel dropped DTR exactly once, and that hung up the modem.
    EXPECT_EQ(m_modem.dtrHangUps(), 1);
}

TEST_F(KivProtocolModemTest, WithoutAModemTheDialSaysSoAndClosesThePort)
{
    // With no modem attached, the dial stops before any command is sent, shows one box, and closes
    // the port.
    m_modem.setAttached(false);
    OnModal<CModemConnectDlg> dial([this](CModemConnectDlg& d) {
        button(&d, CModemConnectDlg::IDC_DIAL)->click();
        EXPECT_FALSE(d.IsDialling());
        EXPECT_FALSE(m_protocol->GetPort().IsOpen());
        ASSERT_EQ(m_boxes.boxes().size(), 1u);
        EXPECT_EQ(m_boxes.boxes()[0].text,
                  QStringLiteral("Es ist kein Modem an der seriellen Schnittstelle angeschlossen."));
        EXPECT_TRUE(m_modem.commands().empty());
        d.reject();
    });
    EXPECT_EQ(m_protocol->Connect(), CKivProtocolModem::kNoConnection);
    EXPECT_TRUE(dial.ran());
}

TEST_F(KivProtocolModemTest, APortThatDoesNotOpenIsToldInTheStatusLine)
{
    // Port 0 under the driver's key does not open; AfterNew rereads the setting, and the status
    // line names the port before the error text.
    RegistryFolder::set(RegLayer::User, kLintraveKey, RegValue::fromDWord(QStringLiteral("Port"), 0));
    m_protocol->AfterNew();
    OnModal<CModemConnectDlg> dial([this](CModemConnectDlg& d) {
        button(&d, CModemConnectDlg::IDC_DIAL)->click();
        EXPECT_FALSE(d.IsDialling());
        EXPECT_FALSE(m_protocol->GetPort().IsOpen());
        EXPECT_TRUE(statusOf(d).startsWith(QStringLiteral("COM0: "))) << statusOf(d).toStdString();
        d.reject();
    });
    EXPECT_EQ(m_protocol->Connect(), CKivProtocolModem::kNoConnection);
}

TEST_F(KivProtocolModemTest, TheNumberIsFixedUnlessTheUserMayChangeIt)
{
    // EditPhoneNumber=0 disables the number field, and rejecting the dialog ends Connect with
    // kNoConnection.
    openPlant(fastModemPlant("PhoneNumber=0815\r\nEditPhoneNumber=0\r\n"));
    m_protocol->AfterNew();
    OnModal<CModemConnectDlg> look([](CModemConnectDlg& d) {
        EXPECT_FALSE(d.GetDlgItem(CModemConnectDlg::IDC_PHONE_NUMBER)->isEnabled());
        d.reject();
    });
    EXPECT_EQ(m_protocol->Connect(), CKivProtocolModem::kNoConnection);
    EXPECT_TRUE(look.ran());
}

TEST_F(KivProtocolModemTest, ACarrierLossIsReportedOnceUntilTheCarrierReturns)
{
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(carrierSeen());
    m_protocol->SetOwnerWindow(m_messages.ref());
    EXPECT_NE(m_protocol->IsConnected(), 0);

    // After the carrier drops, IsConnected still answers nonzero because the port stays open; the
    // loss is marked as reported instead.
    m_modem.dropCarrier();
    ASSERT_TRUE(WaitUntil([&] { return m_protocol->IsConnected() != 0 && m_protocol->IsLossReported(); }, kWaitMs));
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(m_protocol->IsConnected(), 0) << "the port stays open until the program disconnects";
    ASSERT_TRUE(WaitUntil([&] { return m_lost >= 1; }, kWaitMs));
    // The report arrives as a posted message, so the event loop runs once before the count is
    // checked; the repeated IsConnected calls did not add a second report.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_lost, 1);

    // The carrier comes back, and goes again: a new loss, a new report.
    const QString path = m_protocol->GetPort().GetDevicePath();
    // Turning RLSD on brings the carrier back, which clears the reported flag; turning it off
    // again produces the second report.
    ASSERT_TRUE(SerialModemLines::inject(path, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON));
    ASSERT_TRUE(WaitUntil([&] { return m_protocol->IsConnected() != 0 && !m_protocol->IsLossReported(); }, kWaitMs));
    ASSERT_TRUE(SerialModemLines::inject(path, MS_CTS_ON | MS_DSR_ON));
    ASSERT_TRUE(WaitUntil([&] { return m_protocol->IsConnected() != 0 && m_lost == 2; }, kWaitMs));

    // Closing the port re-arms the report as well.
    EXPECT_EQ(m_protocol->Disconnect(), 0);
    // Disconnect clears the flag without sending another report, so the count stays at 2.
    EXPECT_FALSE(m_protocol->IsLossReported());
    EXPECT_EQ(m_protocol->IsConnected(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_lost, 2);
}

TEST_F(KivProtocolModemTest, ThreadsAskingAtOnceReportALossOnce)
{
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(carrierSeen());
    m_protocol->SetOwnerWindow(m_messages.ref());
    m_modem.dropCarrier();
    ASSERT_TRUE(WaitUntil([&] { return !m_protocol->GetPort().HasCarrier(); }, kWaitMs));

    // The go flag lets all four threads start together; their 200 IsConnected calls race on the
    // one lost carrier and must still post a single report.
    std::atomic<bool> go{false};
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t)
        askers.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 50; ++i)
                m_protocol->IsConnected();
        });
    go = true;
    for (std::thread& t : askers)
        t.join();
    ASSERT_TRUE(WaitUntil([&] { return m_lost >= 1; }, kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_lost, 1);
}

TEST_F(KivProtocolModemTest, NoLossIsReportedWhileTheConnectDialogRuns)
{
    // The owner window is set before the dial, so any report sent during the dialog would be
    // counted.
    m_protocol->SetOwnerWindow(m_messages.ref());
    m_modem.setDialDelay(60000);
    OnModal<CModemConnectDlg> dial([this](CModemConnectDlg& d) {
        button(&d, CModemConnectDlg::IDC_DIAL)->click();
        ASSERT_TRUE(m_modem.waitForState(ModemSimulator::State::Dialling, kWaitMs));
        // The port is open, the carrier not up yet: that is no lost call.
        EXPECT_EQ(m_protocol->IsConnected(), 0);
        EXPECT_FALSE(m_protocol->IsLossReported());
        // The first reject stops the running dial and the second closes the dialog, as the two
        // Cancel clicks do in the cancel test.
        d.reject();
        d.reject();
    });
    EXPECT_EQ(m_protocol->Connect(), CKivProtocolModem::kNoConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_lost, 0);
}

TEST_F(KivProtocolModemTest, AConnectOffTheGuiThreadOpensNoDialogAndFails)
{
    int result = 0;
    // Off the GUI thread, Connect returns kNoConnection without showing a dialog or sending a
    // command, and EditProperties returns -1.
    std::thread worker([&] { result = m_protocol->Connect(); });
    worker.join();
    EXPECT_EQ(result, CKivProtocolModem::kNoConnection);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(m_protocol->GetPort().IsOpen());
    EXPECT_TRUE(m_modem.commands().empty());
    int edit = 0;
    std::thread editor([&] { edit = m_protocol->EditProperties(); });
    editor.join();
    EXPECT_EQ(edit, -1);
}

TEST_F(KivProtocolModemTest, ThePropertiesAreTheSettingsDialogAndTheDriverUsesWhatItSaved)
{
    OnModal<CModemSettingsDlg> edit([](CModemSettingsDlg& d) {
        QComboBox* port = d.Combo(CModemSettingsDlg::IDC_PORT);
        // The port is chosen by its item data, 7, and not by its position in the list; accepting
        // the dialog saves it.
        port->setCurrentIndex(port->findData(7));
        d.accept();
    });
    EXPECT_EQ(m_protocol->EditProperties(), 0);
    EXPECT_TRUE(edit.ran());
    EXPECT_EQ(m_protocol->GetSettings()->GetPort(), 7);
    // Cancel keeps what was there.
    OnModal<CModemSettingsDlg> cancel([](CModemSettingsDlg& d) {
        d.Combo(CModemSettingsDlg::IDC_PORT)->setCurrentIndex(0);
        // Rejecting the dialog discards the changed combo, so the saved port stays 7.
        d.reject();
    });
    EXPECT_EQ(m_protocol->EditProperties(), 0);
    EXPECT_EQ(m_protocol->GetSettings()->GetPort(), 7);
}

TEST_F(KivProtocolModemTest, AStatusBlockOfAnotherDeviceIsReadAgain)
{
    // One repetition for the block that comes back from the wrong device.
    openPlant(fastModemPlant("WriteReply=1\r\nPhoneNumber=0815\r\n"));
    m_protocol->AfterNew();
    ASSERT_EQ(connect(), 0);
    // Device 1's block answered as device 2's the first time.
    m_gateway.injectFault(sim::KivGatewaySimulator::Fault::OtherDevice);
    std::array<uint16_t, 2> words{};
    // The answer from the wrong device is read again once, so the gateway sees two requests, and
    // the top bit of the first word is the status the fixture set for device 1.
    EXPECT_EQ(m_protocol->ReadBlock(1, 900, words, 2), 0);
    EXPECT_EQ(words[0] & 0x8000, 0x8000);
    EXPECT_EQ(m_gateway.requestCount(), 2u);
    EXPECT_EQ(m_protocol->IsAnswerExpired(), 0);
}

} // namespace
