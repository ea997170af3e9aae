/*
 * Tests FrameCommands, a static table of the frame's commands: Find looks up an id, IsEnabled
 * decides from a FrameState whether the command may run, and CheckState gives its check mark. The
 * first test fixes which id ranges exist, the second runs a table of states through IsEnabled, and
 * the third checks the marks that follow connection, bars and login.
 */
#include "frame/FrameCommands.h"

#include <gtest/gtest.h>

namespace nb {
namespace {

TEST(FrameCommandsTest, ToolCommandsUpTo50100HaveAHandlerAndHigherOnesNone)
{
    // Three samples of the tool range: its lower bound, one above it, and the upper bound 50100;
    // 50101 just past it is checked below.
    for (unsigned id : {50000u, 50001u, 50100u}) {
        const auto command = FrameCommands::Find(id);
        ASSERT_TRUE(command.has_value()) << id;
        // These commands carry right -1 and are enabled even in a default FrameState.
        EXPECT_EQ(command->right, -1);
        EXPECT_TRUE(FrameCommands::IsEnabled(*command, FrameState{}));
    }
    EXPECT_FALSE(FrameCommands::Find(50101).has_value());
    // The four recent files of the file menu run through the application's handler.
    for (unsigned id : {57616u, 57619u}) {
        const auto command = FrameCommands::Find(id);
        ASSERT_TRUE(command.has_value()) << id;
        EXPECT_EQ(command->right, -1);
        EXPECT_EQ(command->action, FrameCommand::Action::Handler);
        FrameState state;
        // A Handler command stays disabled until hasHandler is set.
        EXPECT_FALSE(FrameCommands::IsEnabled(*command, state));
        state.hasHandler = true;
        EXPECT_TRUE(FrameCommands::IsEnabled(*command, state));
    }
    EXPECT_FALSE(FrameCommands::Find(57615).has_value());
    EXPECT_FALSE(FrameCommands::Find(57620).has_value());
    EXPECT_FALSE(FrameCommands::Find(49999).has_value());
    EXPECT_FALSE(FrameCommands::Find(27).has_value());
}

TEST(FrameCommandsTest, EnableRulesFollowPlantConnectionPauseAndHandler)
{
    struct Case {
        unsigned id;
        bool plantOpen;
        int connection;
        bool paused;
        bool hasHandler;
        bool enabled;
    };
    // Each row is id, plantOpen, connection, paused, hasHandler, expected result. For example
    // 32785 is enabled with connection 1 and no plant, but not with a plant and connection 0, so
    // it follows the connection rather than the plant; 32804 needs plant, connection and handler
    // together.
    const Case cases[] = {
        {32784, true, 0, false, false, true},
        {32784, false, 0, false, false, false},
        {32784, true, 0, true, false, false},  // "Verbinden" disabled while paused
        {32785, false, 1, false, false, true},
        {32785, true, 0, false, false, false},
        {32785, true, 2, true, false, false},  // "Unterbrechen" disabled while paused
        {32785, true, 2, false, false, true},
        {32800, false, 0, true, false, true},
        {32804, true, 1, false, true, true},
        {32804, true, 0, false, true, false},
        {32804, false, 1, false, true, false},
        {32773, true, 0, false, false, false}, // no dialog yet
        {32773, true, 0, false, true, true},
        {32773, false, 0, false, true, false},
        {32780, false, 0, false, true, true},
        {32775, false, 0, false, true, true},
        {32775, false, 0, false, false, false},
        {32779, false, 0, false, false, false},
        {32779, true, 0, false, false, true},
        {32797, true, 0, false, false, true},
        {32774, false, 0, false, false, true},
        {57603, true, 1, false, true, false},
        {57607, true, 1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " open " << c.plantOpen << " conn " << c.connection << " paused "
                                        << c.paused << " handler " << c.hasHandler);
        FrameState state;
        state.plantOpen = c.plantOpen;
        state.connection = c.connection;
        state.paused = c.paused;
        state.hasHandler = c.hasHandler;
        // Every id in the table must exist, since the result of Find is dereferenced without a
        // check.
        EXPECT_EQ(FrameCommands::IsEnabled(*FrameCommands::Find(c.id), state), c.enabled);
    }
}

TEST(FrameCommandsTest, CheckMarksFollowTheirState)
{
    FrameState state;
    const auto connect = *FrameCommands::Find(32784);
    // For 32784 the mark equals the connection value for 0, 1 and 2, while -1 gives 0.
    for (const auto& [connection, check] : {std::pair{0, 0}, {1, 1}, {2, 2}, {-1, 0}}) {
        state.connection = connection;
        EXPECT_EQ(FrameCommands::CheckState(connect, state), check) << connection;
    }
    state.navigationBarVisible = true;
    EXPECT_EQ(FrameCommands::CheckState(*FrameCommands::Find(32779), state), 1);
    state.navigationBarVisible = false;
    EXPECT_EQ(FrameCommands::CheckState(*FrameCommands::Find(32779), state), 0);
    state.loggedIn = true;
    EXPECT_EQ(FrameCommands::CheckState(*FrameCommands::Find(32774), state), 1);
    // 32785 gives -1, unlike the other entries checked here, even with a user logged in.
    EXPECT_EQ(FrameCommands::CheckState(*FrameCommands::Find(32785), state), -1);
    state.toolBarVisible = false;
    // 59392's mark follows toolBarVisible.
    EXPECT_EQ(FrameCommands::CheckState(*FrameCommands::Find(59392), state), 0);
}

} // namespace
} // namespace nb
