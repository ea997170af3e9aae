#include "visual/VisualLoadContext.h"

#include "AppSettings.h"
#include "tree/ModelSettings.h"

namespace nb {

// Resolves the plant file, falling back to the installed settings' INI file or to an empty string
// when no settings are installed, and runs the optional path expander, treating its absence as
// success.
QString VisualLoadContext::PlantFile() const
{
    if (!plantFile.isEmpty())
        return plantFile;
    const CAppSettings* settings = CModelSettings::Installed();
    return settings ? settings->GetIniFile() : QString();
}

int VisualLoadContext::Expand(QString& path) const
{
    return expandPath ? expandPath(path) : 0;
}

} // namespace nb
