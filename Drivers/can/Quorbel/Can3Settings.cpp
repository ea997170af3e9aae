#include "Can3Settings.h"

#include "Config.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CCan3Settings, CCanBusSettings)

namespace {
const QString kBoardIdValue = QStringLiteral("BoardId");
}

CCan3Settings::CCan3Settings(CConfig* config) : CCanBusSettings(config, kDefaultProtocol) {}

void CCan3Settings::Load()
{
    CCanBusSettings::Load();
    if (CConfig* config = GetConfig())
        config->GetRegInt64(kBoardIdValue, &m_nBoardId, m_nBoardId);
}

bool CCan3Settings::Save()
{
    bool ok = CCanBusSettings::Save();
    CConfig* config = GetConfig();
    return config && config->SetRegInt64(kBoardIdValue, m_nBoardId) && ok;
}

} // namespace nb
