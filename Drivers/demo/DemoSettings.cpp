#include "DemoSettings.h"

#include "Config.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CDemoSettings, CDriverSettings)

namespace {
const QString kTimeoutValue = QStringLiteral("Timeout");
}

CDemoSettings::CDemoSettings(CConfig* config) : CDriverSettings(config) {}

void CDemoSettings::Load()
{
    CDriverSettings::Load();
    if (CConfig* config = GetConfig())
        m_nTimeout = config->GetRegInt(kTimeoutValue, m_nTimeout);
}

bool CDemoSettings::Save()
{
    bool ok = CDriverSettings::Save();
    CConfig* config = GetConfig();
    ok = config && config->SetRegDWord(kTimeoutValue, static_cast<quint32>(m_nTimeout)) && ok;
    return ok;
}

} // namespace nb
