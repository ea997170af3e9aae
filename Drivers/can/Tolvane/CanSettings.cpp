#include "CanSettings.h"

#include "Config.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CCanSettings, CCanBusSettings)

CCanSettings::CCanSettings(CConfig* config) : CCanBusSettings(config, kDefaultProtocol) {}

// The registry values of the board, in the order the board dialog shows them.
#define NB_CAN_REGISTRY_VALUES(X)                                                                  \
    X("DownloadVCI", m_nDownloadVci)                                                               \
    X("TestBoard", m_nTestBoard)                                                                   \
    X("BoardNo", m_nBoardNo)                                                                       \
    X("BoardType", m_nBoardType)                                                                   \
    X("LPT", m_nLpt)                                                                               \
    X("PCMCIA", m_nPcmcia)                                                                         \
    X("IRQ", m_nIrq)                                                                               \
    X("Segment", m_nSegment)                                                                       \
    X("UseXATReg", m_nUseXatReg)                                                                   \
    X("XATRegBoardType", m_nXatRegBoardType)                                                       \
    X("XATRegBoardIndex", m_nXatRegBoardIndex)

void CCanSettings::Load()
{
    CCanBusSettings::Load();
    CConfig* config = GetConfig();
    if (!config)
        return;
#define NB_READ(name, field) field = config->GetRegInt(QStringLiteral(name), field);
    NB_CAN_REGISTRY_VALUES(NB_READ)
#undef NB_READ
}

bool CCanSettings::Save()
{
    bool ok = CCanBusSettings::Save();
    CConfig* config = GetConfig();
    if (!config)
        return false;
#define NB_WRITE(name, field) ok = config->SetRegInt(QStringLiteral(name), field) && ok;
    NB_CAN_REGISTRY_VALUES(NB_WRITE)
#undef NB_WRITE
    return ok;
}

int CCanSettings::GetBoardParameter() const
{
    switch (m_nBoardType) {
    case 0:
    case 1:
    case 5:
    case 100: return m_nSegment;
    case 2: return m_nLpt;
    case 3: return m_nPcmcia;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 50: return m_nBoardNo;
    default: return 0;
    }
}

} // namespace nb
