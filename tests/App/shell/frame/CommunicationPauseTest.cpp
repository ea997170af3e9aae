/*
 * Tests CCommunicationPause, a counter of tool pauses that disconnects a connection at the first
 * pause and connects it again only after the last pause ends. Line is a fake connection: it
 * supplies three callbacks (state query, connect and disconnect) and logs every connect and
 * disconnect it is asked for, so most tests compare that log. The cases cover nested pauses, a
 * connection that was down at the first pause, an end without a start, End() cutting off any later
 * reconnect, and balanced pauses from several threads at once.
 */
#include "frame/CommunicationPause.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace nb {
namespace {

// A connection that records what the pause asked of it.
struct Line {
    // Nonzero counts as connected: connect sets 1 and disconnect sets 0, and one test uses 2 for a
    // connection made by hand.
    int state = 0;
    std::vector<std::string> calls;

    // The lambdas capture this, so the Line must outlive the pause that holds them; the order is
    // state query, then connect, then disconnect.
    CCommunicationPause::Connection connection()
    {
        return {
            [this] { return state; },
            [this] {
                calls.push_back("connect");
                state = 1;
                return 0;
            },
            [this] {
                calls.push_back("disconnect");
                state = 0;
                return 0;
            },
        };
    }
};

TEST(CommunicationPauseTest, TwoToolsDisconnectOnceAndTheLastEndReconnects)
{
    Line line;
    line.state = 1;
    // Each test builds its pause from a fresh Line, so logs never carry over between tests.
    CCommunicationPause pause(line.connection());
    pause.Pause(true);
    pause.Pause(true);
    EXPECT_EQ(line.calls, (std::vector<std::string>{"disconnect"}));
    EXPECT_TRUE(pause.IsPaused());
    pause.Pause(false);
    EXPECT_EQ(line.calls.size(), 1u) << "the connection comes back only when the last tool ends";
    pause.Pause(false);
    EXPECT_EQ(line.calls, (std::vector<std::string>{"disconnect", "connect"}));
    EXPECT_FALSE(pause.IsPaused());
}

TEST(CommunicationPauseTest, NotConnectedAtTheFirstPauseNeverConnects)
{
    Line line;
    CCommunicationPause pause(line.connection());
    pause.Pause(true);
    line.state = 2; // connected by hand meanwhile: still not reconnected by the pause
    pause.Pause(true);
    pause.Pause(false);
    pause.Pause(false);
    // The pause remembered that the line was down at the first Pause(true), so it neither
    // disconnects then nor connects at the last end, even though the state became 2 meanwhile.
    EXPECT_TRUE(line.calls.empty());
}

TEST(CommunicationPauseTest, AnUnmatchedEndIsIgnored)
{
    Line line;
    line.state = 1;
    CCommunicationPause pause(line.connection());
    // An end while the count is 0 leaves the count at 0 instead of going negative, so the later
    // pair still gives exactly one disconnect and one connect.
    pause.Pause(false);
    EXPECT_EQ(pause.GetCount(), 0);
    pause.Pause(true);
    pause.Pause(false);
    pause.Pause(false);
    EXPECT_EQ(line.calls, (std::vector<std::string>{"disconnect", "connect"}));
}

TEST(CommunicationPauseTest, APauseEndingAfterTheOwnerWentConnectsNothing)
{
    Line line;
    line.state = 1;
    CCommunicationPause pause(line.connection());
    pause.Pause(true);
    // End() marks the owner as gone; the pause still running then ends without connecting, and
    // pauses started afterwards neither disconnect nor connect.
    pause.End();
    pause.Pause(false);
    EXPECT_EQ(line.calls, (std::vector<std::string>{"disconnect"}));
    EXPECT_FALSE(pause.IsPaused());
    // Nor does a tool started afterwards.
    line.state = 1;
    pause.Pause(true);
    pause.Pause(false);
    EXPECT_EQ(line.calls, (std::vector<std::string>{"disconnect"}));
}

TEST(CommunicationPauseTest, PausesFromSeveralThreadsBalance)
{
    Line line;
    line.state = 1;
    CCommunicationPause pause(line.connection());
    std::vector<std::thread> threads;
    // Four threads times 200 pairs gives 800 start/end pairs; the count may drop to zero many
    // times in between, so the log can hold many cycles, but it must finish on a connect with the
    // line up.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pause] {
            for (int i = 0; i < 200; ++i) {
                pause.Pause(true);
                pause.Pause(false);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(pause.IsPaused());
    ASSERT_FALSE(line.calls.empty());
    EXPECT_EQ(line.calls.back(), "connect");
    EXPECT_EQ(line.state, 1);
}

} // namespace
} // namespace nb
