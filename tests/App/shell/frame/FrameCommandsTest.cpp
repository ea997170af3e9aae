#include "frame/FrameCommands.h"

#include <gtest/gtest.h>

#include <set>

namespace nb {
namespace {

using E = FrameCommand::Enable;
using C = FrameCommand::Check;
using A = FrameCommand::Action;

// The whole table: id, right, enable rule, check rule, and whether another subsystem's handler
// carries it out.
TEST(FrameCommandsTest, TableHoldsEveryCommandWithItsRightAndRules)
{
    struct Row {
        unsigned id;
        int right;
        E enable;
        C check;
        A action;
    };
    const Row expected[] = {
        {32784, 28, E::PlantOpenNotPaused, C::Connection, A::Frame},
        {32785, 29, E::ConnectedNotPaused, C::None, A::Frame},
        {32800, 28, E::Always, C::None, A::Frame},
        {32806, -1, E::PlantOpen, C::None, A::Handler},
        {32808, -1, E::PlantOpen, C::None, A::Handler},
        {32771, 5, E::PlantOpen, C::None, A::Handler},
        {32772, 12, E::PlantOpen, C::None, A::Handler},
        {32773, 7, E::PlantOpen, C::None, A::Handler},
        {32780, 18, E::Always, C::None, A::Handler},
        {32793, 11, E::PlantOpen, C::None, A::Handler},
        {32803, 33, E::PlantOpen, C::None, A::Handler},
        {32810, 37, E::PlantOpen, C::None, A::Handler},
        {32804, 37, E::PlantOpenConnected, C::None, A::Handler},
        {32805, 4, E::PlantOpen, C::None, A::Handler},
        {32779, -1, E::PlantOpen, C::NavigationBar, A::Frame},
        {32797, -1, E::PlantOpen, C::None, A::Frame},
        {32798, -1, E::PlantOpen, C::None, A::Frame},
        {32799, -1, E::PlantOpen, C::None, A::Frame},
        {32774, -1, E::Always, C::LoggedIn, A::Frame},
        {32775, 3, E::Always, C::None, A::Handler},
        {32952, 17, E::Always, C::None, A::Handler},
        {57600, -1, E::Always, C::None, A::Handler},
        {57601, -1, E::Always, C::None, A::Handler},
        {57606, -1, E::Always, C::None, A::Handler},
        {57664, -1, E::Always, C::None, A::Handler},
        {105, -1, E::Always, C::None, A::Handler},
        {57667, -1, E::Always, C::None, A::Handler},
        {57670, -1, E::Always, C::None, A::Handler},
        {57669, -1, E::Always, C::None, A::Handler},
        {57665, -1, E::Always, C::None, A::Frame},
        {59392, -1, E::Always, C::ToolBar, A::Frame},
        {59393, -1, E::Always, C::StatusBar, A::Frame},
        {57603, -1, E::Never, C::None, A::Frame},
        {57604, -1, E::Never, C::None, A::Frame},
        {57607, -1, E::Never, C::None, A::Frame},
        {57609, -1, E::Never, C::None, A::Frame},
    };
    ASSERT_EQ(FrameCommands::Table().size(), std::size(expected));
    std::set<unsigned> ids;
    for (const Row& row : expected) {
        SCOPED_TRACE(row.id);
        const auto command = FrameCommands::Find(row.id);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->right, row.right);
        EXPECT_EQ(command->enable, row.enable);
        EXPECT_EQ(command->check, row.check);
        EXPECT_EQ(command->action, row.action);
        EXPECT_TRUE(ids.insert(row.id).second) << "listed twice";
    }
}

TEST(FrameCommandsTest, ToolCommandsUpTo50100HaveAHandlerAndHigherOnesNone)
{
    for (unsigned id : {50000u, 50001u, 50100u}) {
        const auto command = FrameCommands::Find(id);
        ASSERT_TRUE(command.has_value()) << id;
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
        EXPECT_EQ(FrameCommands::IsEnabled(*FrameCommands::Find(c.id), state), c.enabled);
    }
}

TEST(FrameCommandsTest, CheckMarksFollowTheirState)
{
    FrameState state;
    const auto connect = *FrameCommands::Find(32784);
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
    EXPECT_EQ(FrameCommands::CheckState(*FrameCommands::Find(32785), state), -1);
    state.toolBarVisible = false;
    EXPECT_EQ(FrameCommands::CheckState(*FrameCommands::Find(59392), state), 0);
}

} // namespace
} // namespace nb
