#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace nb {

// The main window's command table: for every command its id, the right checked before it runs
// (-1: none), when it is enabled and what its check mark shows. The frame decides the state
// from a FrameState snapshot taken at idle time; the rights are checked only when a command
// runs. Commands that open a dialog of another subsystem run through a handler that subsystem
// installs; until one is installed the command stays disabled.
struct FrameCommand {
    enum class Enable : uint8_t {
        Always,
        PlantOpen,
        PlantOpenNotPaused,  // "Verbinden"
        ConnectedNotPaused,  // "Unterbrechen"
        PlantOpenConnected,  // "Konfiguration aktualisieren"
        Never,               // no handler in this program (save, print)
    };
    enum class Check : uint8_t {
        None,
        Connection,       // 0 unchecked, 1 checked, 2 indeterminate
        NavigationBar,    // checked while the bar is shown
        LoggedIn,
        ToolBar,
        StatusBar,
    };
    enum class Action : uint8_t {
        Frame,    // carried out by the frame itself
        Handler,  // a dialog or command of another subsystem, installed with SetCommandHandler
    };

    unsigned id = 0;
    int right = -1;
    Enable enable = Enable::Always;
    Check check = Check::None;
    Action action = Action::Frame;
};

// What the idle-time update looks at.
struct FrameState {
    bool plantOpen = false;
    int connection = 0;  // CComManager::IsConnected
    bool paused = false;
    bool navigationBarVisible = false;
    bool loggedIn = false;
    bool toolBarVisible = true;
    bool statusBarVisible = true;
    bool hasHandler = false; // for Action::Handler commands
};

namespace cmd {
enum : unsigned {
    ID_HELP_TIPS = 105,
    ID_CONNECT = 32784,
    ID_DISCONNECT = 32785,
    ID_TOGGLE_CONNECTION = 32800,
    ID_ALARMS_CURRENT = 32806,
    ID_ALARMS_ADMIN = 32808,
    ID_LANGUAGE_TEXTS = 32771,
    ID_STD_VALUES = 32772,
    ID_PARAMETERS = 32773,
    ID_LOGIN = 32774,
    ID_USER_ADMIN = 32775,
    ID_LEVELS = 32779,
    ID_DATA_LOGGING = 32780,
    ID_REMOTE_CONTROL = 32793,
    ID_NEXT_VIEW = 32797,
    ID_NEXT_MACHINE = 32798,
    ID_NEXT_DEVICE = 32799,
    ID_EVENT_MEMORY = 32803,
    ID_REFRESH_CONFIG = 32804,
    ID_PLANT_SETTINGS = 32805,
    ID_SHORT_TERM_STORAGE = 32810,
    ID_SYSTEM_SETTINGS = 32952,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    // The navigation bar's combos; also the navigator's level selectors.
    ID_LEVEL_PLANT = 32776,
    ID_LEVEL_MACHINE = 32777,
    ID_LEVEL_DEVICE = 32778,
    ID_VIEWS_COMBO = 32960,
    ID_MACHINES_COMBO = 32961,
    ID_DEVICES_COMBO = 32962,
    // The recent-file list of the file menu: 57616 + n for entry n (the newest first).
    ID_FILE_MRU_FIRST = 57616,
    ID_FILE_MRU_LAST = 57619,
    // External tools: 50000 + n; only 0..100 have a handler.
    ID_TOOL_FIRST = 50000,
    ID_TOOL_LAST = 50100,
    // The control-word notify list's command.
    ID_CONTROL_WORD = 32769,
};
} // namespace cmd

class FrameCommands {
public:
    static std::span<const FrameCommand> Table();
    // The entry of the id; an external-tool id within 50000..50100 answers a frame command
    // without right that is always enabled, a recent-file id within 57616..57619 a handler
    // command without right. nullopt for any other id.
    static std::optional<FrameCommand> Find(unsigned id);
    static bool IsEnabled(const FrameCommand& command, const FrameState& state);
    // -1: the command shows no check mark; else 0, 1 or 2 (indeterminate).
    static int CheckState(const FrameCommand& command, const FrameState& state);
};

} // namespace nb
