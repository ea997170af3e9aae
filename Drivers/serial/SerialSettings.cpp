#include "SerialSettings.h"

#include "Config.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CSerialSettings, CDriverSettings)

namespace {
const QString kPort = QStringLiteral("Port");
const QString kBaud = QStringLiteral("Baud");
const QString kParity = QStringLiteral("Parity");
const QString kDataBits = QStringLiteral("DataBits");
const QString kStopBits = QStringLiteral("StopBits");
const QString kWriteDelay = QStringLiteral("WriteDelay");
} // namespace

struct CSerialSettings::SectionKey {
    const char* name;
    int (CSerialSettings::*get)() const;
    void (CSerialSettings::*set)(int);
};

// The request's repetitions and time-outs in the driver's section, in the order they are saved.
const CSerialSettings::SectionKey CSerialSettings::kSectionKeys[] = {
    {"WriteReply", &CSerialSettings::GetWriteReply, &CSerialSettings::SetWriteReply},
    {"TimeoutRead", &CSerialSettings::GetTimeoutRead, &CSerialSettings::SetTimeoutRead},
    {"ReadReply", &CSerialSettings::GetReadReply, &CSerialSettings::SetReadReply},
    {"TimeoutReadNoAnswer", &CSerialSettings::GetTimeoutReadNoAnswer, &CSerialSettings::SetTimeoutReadNoAnswer},
    {"TimeoutReadError", &CSerialSettings::GetTimeoutReadError, &CSerialSettings::SetTimeoutReadError},
    {"TimeoutWrite", &CSerialSettings::GetTimeoutWrite, &CSerialSettings::SetTimeoutWrite},
};

CSerialSettings::CSerialSettings(CConfig* config) : CDriverSettings(config)
{
    // The base took only its own values.
    RememberPlantValues();
}

SerialLineSettings CSerialSettings::GetLineSettings() const
{
    SerialLineSettings s;
    s.baudRate = m_nBaud;
    s.dataBits = m_nDataBits;
    s.parity = m_nParity;
    s.stopBits = m_nStopBits;
    return s;
}

void CSerialSettings::Load()
{
    CDriverSettings::Load();
    CConfig* config = GetConfig();
    if (!config)
        return;
    m_nPort = config->GetRegInt(kPort, m_nPort);
    m_nBaud = config->GetIniInt(kBaud, m_nBaud, kLineSection);
    m_nParity = config->GetIniInt(kParity, m_nParity, kLineSection);
    m_nDataBits = config->GetIniInt(kDataBits, m_nDataBits, kLineSection);
    m_nStopBits = config->GetIniInt(kStopBits, m_nStopBits, kLineSection);
    m_nWriteDelay = config->GetIniInt(kWriteDelay, m_nWriteDelay, kLineSection);
    for (const SectionKey& key : kSectionKeys)
        (this->*key.set)(config->GetIniInt(QString::fromLatin1(key.name), (this->*key.get)(), GetSection()));
    RememberPlantValues();
}

bool CSerialSettings::Save()
{
    // Without a plant file the base answers false for a changed plant value, ours included.
    bool plantOk = CDriverSettings::Save();
    CConfig* config = GetConfig();
    if (!config)
        return false;
    const bool portOk = config->SetRegDWord(kPort, static_cast<quint32>(m_nPort));
    if (config->GetIniFile().isEmpty())
        return plantOk && portOk;
    FileWriteResult written = config->WriteIniInt(kBaud, m_nBaud, kLineSection);
    written &= config->WriteIniInt(kParity, m_nParity, kLineSection);
    written &= config->WriteIniInt(kDataBits, m_nDataBits, kLineSection);
    written &= config->WriteIniInt(kStopBits, m_nStopBits, kLineSection);
    written &= config->WriteIniInt(kWriteDelay, m_nWriteDelay, kLineSection);
    for (const SectionKey& key : kSectionKeys)
        written &= config->WriteIniInt(QString::fromLatin1(key.name), (this->*key.get)(), GetSection());
    PlantValuesWritten(written);
    return PlantWrite().Written() && portOk;
}

void CSerialSettings::AppendPlantValues(QVariantList& values) const
{
    CDriverSettings::AppendPlantValues(values);
    values << m_nBaud << m_nParity << m_nDataBits << m_nStopBits << m_nWriteDelay;
    for (const SectionKey& key : kSectionKeys)
        values << (this->*key.get)();
}

} // namespace nb
