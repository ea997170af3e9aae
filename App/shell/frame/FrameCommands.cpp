/*
 * Holds the main window's fixed command table and answers lookups, enablement and check state from
 * it. Find scans the table, then maps the external-tool and recent-file id ranges to made-up
 * entries. IsEnabled and CheckState depend only on an entry and a FrameState snapshot, so the
 * frame can judge every action from one snapshot. Nothing here checks rights; the right field is
 * only carried for the caller.
 */
#include "frame/FrameCommands.h"

#include <array>

namespace nb {

namespace {
using E = FrameCommand::Enable;
using C = FrameCommand::Check;
using A = FrameCommand::Action;

// Entries need not follow id order, since Find scans the whole array and returns the first match.
// Several entries share a right: ID_SHORT_TERM_STORAGE and ID_REFRESH_CONFIG both carry 37.
constexpr std::array kCommands{
    FrameCommand{cmd::ID_CONNECT, 28, E::PlantOpenNotPaused, C::Connection, A::Frame},
    FrameCommand{cmd::ID_DISCONNECT, 29, E::ConnectedNotPaused, C::None, A::Frame},
    // Checks the right of what it does: connecting's (28) or disconnecting's (29).
    FrameCommand{cmd::ID_TOGGLE_CONNECTION, -1, E::Always, C::None, A::Frame},
    FrameCommand{cmd::ID_ALARMS_CURRENT, -1, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_ALARMS_ADMIN, -1, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_LANGUAGE_TEXTS, 5, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_STD_VALUES, 12, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_PARAMETERS, 7, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_DATA_LOGGING, 18, E::Always, C::None, A::Handler},
    FrameCommand{cmd::ID_REMOTE_CONTROL, 11, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_EVENT_MEMORY, 33, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_SHORT_TERM_STORAGE, 37, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_REFRESH_CONFIG, 37, E::PlantOpenConnected, C::None, A::Handler},
    FrameCommand{cmd::ID_PLANT_SETTINGS, 4, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_LEVELS, -1, E::PlantOpen, C::NavigationBar, A::Frame},
    FrameCommand{cmd::ID_NEXT_VIEW, -1, E::PlantOpen, C::None, A::Frame},
    FrameCommand{cmd::ID_NEXT_MACHINE, -1, E::PlantOpen, C::None, A::Frame},
    FrameCommand{cmd::ID_NEXT_DEVICE, -1, E::PlantOpen, C::None, A::Frame},
    FrameCommand{cmd::ID_LOGIN, -1, E::Always, C::LoggedIn, A::Frame},
    FrameCommand{cmd::ID_USER_ADMIN, 3, E::Always, C::None, A::Handler},
    FrameCommand{cmd::ID_SYSTEM_SETTINGS, 17, E::Always, C::None, A::Handler},
    // The application's commands.
    FrameCommand{cmd::ID_FILE_NEW, -1, E::PlantOpen, C::None, A::Handler},
    FrameCommand{cmd::ID_FILE_OPEN, -1, E::Always, C::None, A::Handler},
    FrameCommand{cmd::ID_FILE_PRINT_SETUP, -1, E::Always, C::None, A::Handler},
    FrameCommand{cmd::ID_APP_ABOUT, -1, E::Always, C::None, A::Handler},
    FrameCommand{cmd::ID_HELP_TIPS, -1, E::Always, C::None, A::Handler},
    FrameCommand{cmd::ID_HELP_FINDER, -1, E::Always, C::None, A::Handler},
    FrameCommand{cmd::ID_HELP, -1, E::Always, C::None, A::Handler},
    FrameCommand{cmd::ID_CONTEXT_HELP, -1, E::Always, C::None, A::Handler},
    FrameCommand{cmd::ID_APP_EXIT, -1, E::Always, C::None, A::Frame},
    FrameCommand{cmd::ID_VIEW_TOOLBAR, -1, E::Always, C::ToolBar, A::Frame},
    FrameCommand{cmd::ID_VIEW_STATUS_BAR, -1, E::Always, C::StatusBar, A::Frame},
    // The document is never saved and the pages print nothing.
    FrameCommand{cmd::ID_FILE_SAVE, -1, E::Never, C::None, A::Frame},
    FrameCommand{cmd::ID_FILE_SAVE_AS, -1, E::Never, C::None, A::Frame},
    FrameCommand{cmd::ID_FILE_PRINT, -1, E::Never, C::None, A::Frame},
    FrameCommand{cmd::ID_FILE_PRINT_PREVIEW, -1, E::Never, C::None, A::Frame},
};
} // namespace

// The span views a static array, so it stays valid for the whole run of the program.
std::span<const FrameCommand> FrameCommands::Table()
{
    return kCommands;
}

std::optional<FrameCommand> FrameCommands::Find(unsigned id)
{
    for (const FrameCommand& c : kCommands) {
        if (c.id == id)
            return c;
    }
    // Table entries are tried first, so the ranges apply only to ids not listed above. Example:
    // 50007, tool 7, yields a Frame command that is always enabled and needs no right.
    if (id >= cmd::ID_TOOL_FIRST && id <= cmd::ID_TOOL_LAST)
        return FrameCommand{id, -1, E::Always, C::None, A::Frame};
    // Recent-file ids are Handler commands, so IsEnabled still wants state.hasHandler. 57620 lies
    // past the last entry and gets nullopt.
    if (id >= cmd::ID_FILE_MRU_FIRST && id <= cmd::ID_FILE_MRU_LAST)
        return FrameCommand{id, -1, E::Always, C::None, A::Handler};
    return std::nullopt;
}

bool FrameCommands::IsEnabled(const FrameCommand& command, const FrameState& state)
{
    // This is checked before the enable rule: a Handler command without an installed handler is
    // disabled even when its rule is Always.
    if (command.action == A::Handler && !state.hasHandler)
        return false;
    switch (command.enable) {
    case E::Always:
        return true;
    case E::PlantOpen:
        return state.plantOpen;
    case E::PlantOpenNotPaused:
        return state.plantOpen && !state.paused;
    case E::ConnectedNotPaused:
        // Any non-zero connection value, 1 or 2 alike, counts as connected. This rule does not
        // look at plantOpen.
        return state.connection != 0 && !state.paused;
    case E::PlantOpenConnected:
        return state.plantOpen && state.connection != 0;
    case E::Never:
        return false;
    }
    // Reached only for an enum value outside the listed ones.
    return false;
}

int FrameCommands::CheckState(const FrameCommand& command, const FrameState& state)
{
    switch (command.check) {
    case C::None:
        return -1;
    case C::Connection:
        // Values 1 and 2 pass through; every other value, negatives included, folds into 0.
        return state.connection == 1 ? 1 : state.connection == 2 ? 2 : 0;
    case C::NavigationBar:
        return state.navigationBarVisible ? 1 : 0;
    case C::LoggedIn:
        return state.loggedIn ? 1 : 0;
    case C::ToolBar:
        return state.toolBarVisible ? 1 : 0;
    case C::StatusBar:
        return state.statusBarVisible ? 1 : 0;
    }
    return -1;
}

} // namespace nb
