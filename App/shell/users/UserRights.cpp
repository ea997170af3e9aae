#include "UserRights.h"

#include <array>

namespace nb {
namespace {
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
    return CheckLevel(GetRequiredLevel(id), true);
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
