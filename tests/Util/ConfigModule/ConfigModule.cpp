// What the utility code inside a loaded library sees of its own place.
#include "Config.h"
#include "NBExport.h"
#include "ProductInfo.h"

extern "C" NB_EXPORT void configModuleReport(QString* moduleDirectory, QString* programFile, QString* registryPath,
                                             QString* appName)
{
    *moduleDirectory = nb::CConfig::GetModuleDirectory();
    *programFile = nb::CProductInfo::GetProgramFileName();
    const nb::CProductInfo info;
    *registryPath = info.IsValid() ? info.GetRegistryPath(QStringLiteral("Demo")) : QString();
    *appName = info.GetAppName();
}
