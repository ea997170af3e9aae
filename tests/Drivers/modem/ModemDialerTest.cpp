// The dialogue that sets up a call, against the modem simulator: what goes to the modem, the
// step results, and a cancel that stops the worker before the port is closed.
#include "LintraveTestSupport.h"
#include "ModemDialer.h"
#include "ModemPort.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace nb;
using namespace nb::test;
using sim::ModemSimulator;

namespace {

// Opens the modem port directly, without a protocol object, so the dialer drives the port itself.
class ModemDialerTest : public LintraveFixture {
protected:
    void SetUp() override
    {
        LintraveFixture::SetUp();
        ASSERT_NE(m_port.Open(kModemPort, SerialLineSettings()), 0);
    }
    void TearDown() override
    {
        m_port.Close();
        LintraveFixture::TearDown();
    }
    // The times use the same millisecond unit as the simulator's dial delay; the init wait is
    // short, because the simulator answers at once.
    static CModemDialer::Plan plan(const QByteArray& number = "0815")
    {
        CModemDialer::Plan p;
        p.init = "ATH";
        p.dial = "P" + number;
        p.connected = "CONNECT";
        p.timeoutInit = 1500;
        p.timeoutDial = 5000;
        p.timeoutWrite = 500;
        return p;
    }
    // The cancel flag is never set and there is no step callback, so the call runs to its result.
    int dial(const CModemDialer::Plan& p)
    {
        const std::atomic<bool> cancelled{false};
        return CModemDialer::Dial(m_port, p, nullptr, cancelled);
    }

    CModemPort m_port;
};

TEST_F(ModemDialerTest, InitialisesThenDialsTheNumberAfterTheDialCommand)
{
    std::vector<unsigned> steps;
    const std::atomic<bool> cancelled{false};
    // The callback receives each step id as that step begins: initialising first, then dialling.
    EXPECT_EQ(CModemDialer::Dial(m_port, plan(), [&](unsigned id) { steps.push_back(id); }, cancelled), 0);
    // Each command ended with its carriage return, or the modem would not have taken it.
    EXPECT_EQ(m_modem.commands(), (std::vector<QByteArray>{"ATH", "P0815"}));
    EXPECT_EQ(m_modem.dialled(), QStringList{QStringLiteral("0815")});
    EXPECT_EQ(steps, (std::vector<unsigned>{CModemDialer::IDS_INITIALISING, CModemDialer::IDS_DIALLING}));
    // Dial returns once CONNECT arrives, while the carrier line shows up later, so it is polled.
    EXPECT_EQ(m_modem.state(), ModemSimulator::State::Online);
    EXPECT_TRUE(WaitUntil([&] { return m_port.HasCarrier(); }, kWaitMs));
}

TEST_F(ModemDialerTest, AModemThatAnswersWronglyFailsItsStep)
{
    struct Case {
        const char* name;
        ModemSimulator::Fault fault;
        int result;
    } cases[] = {
        {"init answered ERROR", ModemSimulator::Fault::Error, CModemDialer::kInitFailed},
        {"init without echo", ModemSimulator::Fault::NoEcho, CModemDialer::kInitFailed},
        {"init echoed wrongly", ModemSimulator::Fault::WrongEcho, CModemDialer::kInitFailed},
        {"init unanswered", ModemSimulator::Fault::Silence, CModemDialer::kInitFailed},
        {"line busy", ModemSimulator::Fault::Busy, CModemDialer::kDialFailed},
        {"no carrier", ModemSimulator::Fault::NoCarrier, CModemDialer::kDialFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(m_port.Open(kModemPort, SerialLineSettings()), 0);
        // Waiting for Command state lets the hang-up from the previous case finish before the
        // faults are reset.
        ASSERT_TRUE(m_modem.waitForState(ModemSimulator::State::Command, kWaitMs));
        // Clearing the faults keeps a fault the last case did not use from reaching this one.
        m_modem.clearFaults();
        m_modem.injectFault(c.fault);
        EXPECT_EQ(dial(plan()), c.result);
        EXPECT_FALSE(m_port.HasCarrier());
        m_port.Close();
    }
}

TEST_F(ModemDialerTest, ANumberThatNobodyAnswersFailsTheDial)
{
    // Only 0815 is routed to the gateway, so 4711 is dialled but never answered.
    EXPECT_EQ(dial(plan("4711")), CModemDialer::kDialFailed);
    EXPECT_EQ(m_modem.dialled(), QStringList{QStringLiteral("4711")});
}

TEST_F(ModemDialerTest, TheWorkerClosesThePortAfterAFailureAndReportsOnce)
{
    m_modem.injectFault(ModemSimulator::Fault::Busy);
    CModemDialer dialer(m_port);
    std::mutex mutex;
    std::vector<int> results;
    // Start runs the dial on a worker and calls the callback with the result; a second Start while
    // it runs is refused.
    ASSERT_TRUE(dialer.Start(plan(), nullptr, [&](int result) {
        std::lock_guard lock(mutex);
        results.push_back(result);
    }));
    EXPECT_FALSE(dialer.Start(plan(), nullptr, nullptr)) << "a second dial while one runs";
    ASSERT_TRUE(WaitUntil([&] { return dialer.IsFinished(); }, kWaitMs));
    dialer.Join();
    EXPECT_EQ(dialer.Result(), CModemDialer::kDialFailed);
    // After a failure the worker closes the port itself, and the callback ran only once.
    EXPECT_FALSE(m_port.IsOpen());
    std::lock_guard lock(mutex);
    EXPECT_EQ(results, std::vector<int>{CModemDialer::kDialFailed});
}

TEST_F(ModemDialerTest, CancelStopsTheWorkerAndLeavesThePortToTheCaller)
{
    // A call that takes long to answer.
    m_modem.setDialDelay(60000);
    CModemDialer::Plan p = plan();
    // Both the dial delay and the dial time-out are 60 s, so the cancel falls inside the dial.
    p.timeoutDial = 60000;
    CModemDialer dialer(m_port);
    ASSERT_TRUE(dialer.Start(p, nullptr, nullptr));
    ASSERT_TRUE(m_modem.waitForState(ModemSimulator::State::Dialling, kWaitMs));
    // Cancel returns only after the worker has stopped, so IsRunning is already false.
    dialer.Cancel();
    // The worker is gone; the port was not closed under it.
    EXPECT_FALSE(dialer.IsRunning());
    EXPECT_EQ(dialer.Result(), CModemDialer::kCancelled);
    EXPECT_TRUE(m_port.IsOpen());
    // The port is still open and is left to the caller; closing it drops DTR, which hangs up the
    // modem.
    EXPECT_EQ(m_port.Close(), 1);
    // The modem hangs up when the port drops DTR.
    EXPECT_TRUE(m_modem.waitForState(ModemSimulator::State::Command, kWaitMs));
    EXPECT_EQ(m_modem.dtrHangUps(), 1);
}

TEST_F(ModemDialerTest, ACancelBeforeTheFirstAnswerEndsTheInitialisation)
{
    m_modem.injectFault(ModemSimulator::Fault::Silence);
    CModemDialer::Plan p = plan();
    // With a silent modem and a 60 s init time-out, the cancel has to end the wait for the first
    // answer.
    p.timeoutInit = 60000;
    CModemDialer dialer(m_port);
    ASSERT_TRUE(dialer.Start(p, nullptr, nullptr));
    // Waiting for the first command makes sure the init has been sent before the cancel.
    ASSERT_TRUE(m_modem.waitForCommands(1, kWaitMs));
    dialer.Cancel();
    EXPECT_EQ(dialer.Result(), CModemDialer::kCancelled);
    // The port works again once it is opened anew.
    m_port.Close();
    // After the cancel, a fresh open gives a port on which a full dial succeeds.
    ASSERT_NE(m_port.Open(kModemPort, SerialLineSettings()), 0);
    EXPECT_EQ(dial(plan()), 0);
}

} // namespace
