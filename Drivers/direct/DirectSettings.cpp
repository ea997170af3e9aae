#include "DirectSettings.h"

#include "Config.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CDirectSettings, CSerialSettings)

namespace {
const QString kWriteReply = QStringLiteral("WriteReply");
const QString kTimeoutRead = QStringLiteral("TimeoutRead");
const QString kReadReply = QStringLiteral("ReadReply");
const QString kTimeoutReadNoAnswer = QStringLiteral("TimeoutReadNoAnswer");
const QString kTimeoutReadError = QStringLiteral("TimeoutReadError");
const QString kTimeoutWrite = QStringLiteral("TimeoutWrite");
} // namespace

CDirectSettings::CDirectSettings(CConfig* config) : CSerialSettings(config)
{
    SetSection(kSection);
    SetRetryCount(kDefaultWriteReply);
    SetTimeoutRead(kDefaultTimeoutRead);
    SetWriteDelay(kDefaultWriteDelay);
}

void CDirectSettings::Load()
{
    CSerialSettings::Load();
    CConfig* config = GetConfig();
    if (!config)
        return;
    SetRetryCount(config->GetIniInt(kWriteReply, GetRetryCount(), kSection));
    SetTimeoutRead(config->GetIniInt(kTimeoutRead, GetTimeoutRead(), kSection));
    m_nReadReply = config->GetIniInt(kReadReply, m_nReadReply, kSection);
    m_nTimeoutReadNoAnswer = config->GetIniInt(kTimeoutReadNoAnswer, m_nTimeoutReadNoAnswer, kSection);
    m_nTimeoutReadError = config->GetIniInt(kTimeoutReadError, m_nTimeoutReadError, kSection);
    m_nTimeoutWrite = config->GetIniInt(kTimeoutWrite, m_nTimeoutWrite, kSection);
}

bool CDirectSettings::Save()
{
    bool ok = CSerialSettings::Save();
    CConfig* config = GetConfig();
    if (!config)
        return false;
    if (config->GetIniFile().isEmpty())
        return ok;
    ok = config->WriteIniInt(kWriteReply, GetRetryCount(), kSection) && ok;
    ok = config->WriteIniInt(kTimeoutRead, GetTimeoutRead(), kSection) && ok;
    ok = config->WriteIniInt(kReadReply, m_nReadReply, kSection) && ok;
    ok = config->WriteIniInt(kTimeoutReadNoAnswer, m_nTimeoutReadNoAnswer, kSection) && ok;
    ok = config->WriteIniInt(kTimeoutReadError, m_nTimeoutReadError, kSection) && ok;
    ok = config->WriteIniInt(kTimeoutWrite, m_nTimeoutWrite, kSection) && ok;
    return ok;
}

} // namespace nb
