#pragma once
#include "UserLogin.h"

#include <QtGlobal>

#include <span>
#include <unordered_map>

namespace nb {

// The rights of the application (GetUserRights()): the logged-in user and the fixed table that
// gives each guarded function id the level it requires. An id the table does not hold requires
// 65535, which every logged-in user meets.
//
// While nobody is logged in and nobody can log in (no user file in force: none, one refused or
// unreadable, or one without a user who is not blocked; and no AutoLogin), ending the program
// while connected and disconnecting need no right, so that the person at the keyboard can always
// do both; every other guarded function is refused without a login dialog whose OK could never
// work. The first such refusal says why nobody can log in and how the administrator makes the
// first user, the later ones only that a login is needed. With a user file in force the table
// holds as it is.
class CUserRights : public CUserLogin {
public:
    struct Right {
        quint16 id;
        quint16 level;
    };

    // Function ids of the table.
    enum : quint16 {
        RIGHT_ALARM_PRINT = 1,
        RIGHT_ALARM_MANUAL_ENTRY = 2,
        RIGHT_USER_ADMIN = 3,
        RIGHT_PLANT_SETTINGS = 4,
        RIGHT_LANGUAGE_TEXTS = 5,
        RIGHT_LANGUAGE_TEXTS_TRANSFER = 6,
        RIGHT_PARAMETERS = 7,
        RIGHT_PARAMETERS_EDIT = 8,
        RIGHT_PARAMETERS_READ = 9,
        RIGHT_PARAMETERS_SAVE = 10,
        RIGHT_REMOTE_CONTROL = 11,
        RIGHT_STD_VALUES = 12,
        RIGHT_STD_VALUES_EDIT = 13,
        RIGHT_STD_VALUES_SAVE = 14,
        RIGHT_STD_VALUES_WRITE = 15,
        RIGHT_STD_VALUES_LOAD = 16,
        RIGHT_SYSTEM_SETTINGS = 17,
        RIGHT_DATA_LOGGING = 18,
        RIGHT_DATA_LOGGING_SCALING = 19,
        RIGHT_DATA_LOGGING_PRINT = 20,
        RIGHT_DATA_LOGGING_LOAD = 21,
        RIGHT_DATA_LOGGING_UNLOAD = 22,
        RIGHT_DATA_LOGGING_SAVE = 23,
        RIGHT_DATA_LOGGING_START = 24,
        RIGHT_DATA_LOGGING_STOP = 25,
        RIGHT_DATA_LOGGING_PARAMETERS = 26,
        RIGHT_CONNECT = 28,
        RIGHT_DISCONNECT = 29,
        RIGHT_CLOSE_CONNECTED = 30,
        RIGHT_VALUES_PRINT = 31,
        RIGHT_LANGUAGE_TEXTS_PRINT = 32,
        RIGHT_EVENT_MEMORY = 33,
        RIGHT_EVENT_MEMORY_PRINT = 34,
        RIGHT_EVENT_MEMORY_READ = 35,
        RIGHT_EVENT_MEMORY_RESET = 36,
        RIGHT_REFRESH_CONFIGURATION = 37,
    };
    static constexpr int LEVEL_NOT_GUARDED = 65535;

    CUserRights();

    // CheckLevel with the function's level and the prompt flag set; while nobody can log in,
    // 1 for RIGHT_DISCONNECT and RIGHT_CLOSE_CONNECTED and 0, with the message, for the others.
    int CheckRight(quint16 id);
    // The level the function requires; LEVEL_NOT_GUARDED when the table has no entry.
    int GetRequiredLevel(quint16 id) const;

    // The fixed table, in its order.
    static std::span<const Right> Table();

protected:
    // Refuses a guarded function because nobody can log in (why: the user file's state).
    virtual void OnNobodyCanLogIn(const QString& why);

private:
    std::unordered_map<quint16, quint16> m_rights;
    bool m_toldWhyNobody = false; // the user-interface thread only
};

} // namespace nb
