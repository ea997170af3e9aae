#include "ServiceCommands.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace nb {

namespace {
std::vector<std::pair<const char*, ServiceInstaller>>& installers()
{
    static std::vector<std::pair<const char*, ServiceInstaller>> list;
    return list;
}
} // namespace

ServiceRegistration::ServiceRegistration(const char* name, ServiceInstaller installer)
{
    installers().emplace_back(name, installer);
}

void InstallServiceCommands(ServiceContext& context)
{
    auto list = installers();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
    for (const auto& entry : list)
        entry.second(context);
}

} // namespace nb
