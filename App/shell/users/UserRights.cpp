#include "UserRights.h"

#include "MessageBoxes.h"
#include "MessageService.h"
#include "RegistryStore.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "UserList.h"

#include <QCoreApplication>

#include <array>

namespace nb {
namespace {
constexpr unsigned IDS_HOW_TO_MAKE_THE_FIRST_USER = 1022;
constexpr unsigned IDS_NOBODY_CAN_LOG_IN = 1023;

// Function id and the level it requires (0 administrator; a lower number means more rights).
// Id 27 is not used.
constexpr std::array<CUserRights::Right, 36> kRights{{
    {CUserRights::RIGHT_ALARM_PRINT, 0},
    {CUserRights::RIGHT_ALARM_MANUAL_ENTRY, 0},
    {CUserRights::RIGHT_USER_ADMIN, 0},
    {CUserRights::RIGHT_PLANT_SETTINGS, 0},
    {CUserRights::RIGHT_SYSTEM_SETTINGS, 0},
    {CUserRights::RIGHT_LANGUAGE_TEXTS, 1},
    {CUserRights::RIGHT_LANGUAGE_TEXTS_TRANSFER, 1},
    {CUserRights::RIGHT_LANGUAGE_TEXTS_PRINT, 1},
    {CUserRights::RIGHT_PARAMETERS, 1},
    {CUserRights::RIGHT_PARAMETERS_EDIT, 1},
    {CUserRights::RIGHT_PARAMETERS_READ, 1},
    {CUserRights::RIGHT_PARAMETERS_SAVE, 1},
    {CUserRights::RIGHT_REMOTE_CONTROL, 1},
    {CUserRights::RIGHT_STD_VALUES, 1},
    {CUserRights::RIGHT_STD_VALUES_EDIT, 1},
    {CUserRights::RIGHT_STD_VALUES_SAVE, 1},
    {CUserRights::RIGHT_STD_VALUES_WRITE, 1},
    {CUserRights::RIGHT_STD_VALUES_LOAD, 1},
    {CUserRights::RIGHT_VALUES_PRINT, 1},
    {CUserRights::RIGHT_DATA_LOGGING_PRINT, 1},
    {CUserRights::RIGHT_DATA_LOGGING_LOAD, 1},
    {CUserRights::RIGHT_DATA_LOGGING_UNLOAD, 1},
    {CUserRights::RIGHT_DATA_LOGGING_SAVE, 1},
    {CUserRights::RIGHT_DATA_LOGGING_START, 1},
    {CUserRights::RIGHT_DATA_LOGGING_STOP, 1},
    {CUserRights::RIGHT_DATA_LOGGING_PARAMETERS, 1},
    {CUserRights::RIGHT_EVENT_MEMORY, 1},
    {CUserRights::RIGHT_EVENT_MEMORY_PRINT, 1},
    {CUserRights::RIGHT_EVENT_MEMORY_READ, 1},
    {CUserRights::RIGHT_EVENT_MEMORY_RESET, 1},
    {CUserRights::RIGHT_REFRESH_CONFIGURATION, 1},
    {CUserRights::RIGHT_DATA_LOGGING, 2},
    {CUserRights::RIGHT_DATA_LOGGING_SCALING, 2},
    {CUserRights::RIGHT_CONNECT, 2},
    {CUserRights::RIGHT_DISCONNECT, 2},
    {CUserRights::RIGHT_CLOSE_CONNECTED, 2},
}};
} // namespace

CUserRights::CUserRights()
{
    m_rights.reserve(kRights.size());
    for (const Right& r : kRights)
        m_rights.emplace(r.id, r.level);
}

int CUserRights::CheckRight(quint16 id)
{
    if (!IsLoggedIn() && !HasLoginPrompt()) {
        CUserList users(GetUserFile());
        users.Load();
        if (!users.HasFreeUser()) {
            // A right nobody can hold: the person at the keyboard can still end and disconnect.
            if (id == RIGHT_DISCONNECT || id == RIGHT_CLOSE_CONNECTED)
                return 1;
            OnNobodyCanLogIn(users.NobodyCanLogInText());
            return 0;
        }
    }
    return CheckLevel(GetRequiredLevel(id), true);
}

void CUserRights::OnNobodyCanLogIn(const QString& why)
{
    // Why and how once per run; afterwards only that a login is needed.
    unsigned id = IDS_NOBODY_CAN_LOG_IN;
    QString text = LoadResString(id);
    if (!m_toldWhyNobody) {
        m_toldWhyNobody = true;
        id = IDS_HOW_TO_MAKE_THE_FIRST_USER;
        text = why + QStringLiteral("\n\n") +
               FormatResString(id, {GetUserFile(), RegistryStore::trustedHiveFile(HKEY_LOCAL_MACHINE)});
    }
    MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION, id);
}

int CUserRights::GetRequiredLevel(quint16 id) const
{
    const auto it = m_rights.find(id);
    return it == m_rights.end() ? LEVEL_NOT_GUARDED : int(it->second);
}

std::span<const CUserRights::Right> CUserRights::Table()
{
    return kRights;
}

} // namespace nb
