#include "ModemSettings.h"

#include "Config.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CModemSettings, CSerialSettings)

namespace {
const QString kExtStandardProtocol = QStringLiteral("ExtStandardProtocol");
const QString kInit = QStringLiteral("Init");
const QString kConnect = QStringLiteral("Connect");
const QString kDisconnect = QStringLiteral("Disconnect");
const QString kPhoneNumber = QStringLiteral("PhoneNumber");
const QString kEditPhoneNumber = QStringLiteral("EditPhoneNumber");
const QString kTimeoutInit = QStringLiteral("TimeoutInit");
const QString kTimeoutDial = QStringLiteral("TimeoutDial");
const QString kConnected = QStringLiteral("Connected");
const QString kVisValuesStartID = QStringLiteral("VisValuesStartID");
const QString kConfigSection = QStringLiteral("Config");
} // namespace

CModemSettings::CModemSettings(CConfig* config) : CSerialSettings(config)
{
    SetSection(kSection);
    SetWriteReply(kDefaultWriteReply);
    SetTimeoutRead(kDefaultTimeoutRead);
    SetReadReply(kDefaultReadReply);
    SetTimeoutReadNoAnswer(kDefaultTimeoutReadNoAnswer);
    SetTimeoutReadError(kDefaultTimeoutReadError);
    SetTimeoutWrite(kDefaultTimeoutWrite);
    SetProtocolVariant(kDefaultExtStandardProtocol);
    // The defaults above and our own count as stored until the user changes them.
    RememberPlantValues();
}

void CModemSettings::Load()
{
    CSerialSettings::Load();
    CConfig* config = GetConfig();
    if (!config)
        return;
    SetProtocolVariant(config->GetIniInt(kExtStandardProtocol, GetProtocolVariant(), kSection));
    m_sInit = config->GetIniString(kInit, m_sInit, kSection);
    m_sConnect = config->GetIniString(kConnect, m_sConnect, kSection);
    m_sDisconnect = config->GetIniString(kDisconnect, m_sDisconnect, kSection);
    m_sPhoneNumber = config->GetIniString(kPhoneNumber, m_sPhoneNumber, kSection);
    m_nEditPhoneNumber = config->GetIniInt(kEditPhoneNumber, m_nEditPhoneNumber, kSection);
    m_nTimeoutInit = config->GetIniInt(kTimeoutInit, m_nTimeoutInit, kSection);
    m_nTimeoutDial = config->GetIniInt(kTimeoutDial, m_nTimeoutDial, kSection);
    m_sConnected = config->GetIniString(kConnected, m_sConnected, kSection);
    // The plant's 16-bit setting.
    m_nVisValuesStartID = static_cast<uint16_t>(config->GetIniInt(kVisValuesStartID, m_nVisValuesStartID, kConfigSection));
    RememberPlantValues();
}

bool CModemSettings::Save()
{
    // Without a plant file the base answers false when one of our values changed as well.
    const bool ok = CSerialSettings::Save();
    CConfig* config = GetConfig();
    if (!config)
        return false;
    if (config->GetIniFile().isEmpty())
        return ok;
    bool modemOk = config->WriteIniInt(kExtStandardProtocol, GetProtocolVariant(), kSection);
    modemOk = config->WriteIniString(kInit, m_sInit, kSection) && modemOk;
    modemOk = config->WriteIniString(kConnect, m_sConnect, kSection) && modemOk;
    modemOk = config->WriteIniString(kDisconnect, m_sDisconnect, kSection) && modemOk;
    modemOk = config->WriteIniString(kPhoneNumber, m_sPhoneNumber, kSection) && modemOk;
    modemOk = config->WriteIniInt(kEditPhoneNumber, m_nEditPhoneNumber, kSection) && modemOk;
    modemOk = config->WriteIniInt(kTimeoutInit, m_nTimeoutInit, kSection) && modemOk;
    modemOk = config->WriteIniInt(kTimeoutDial, m_nTimeoutDial, kSection) && modemOk;
    modemOk = config->WriteIniString(kConnected, m_sConnected, kSection) && modemOk;
    if (!modemOk)
        PlantValuesWritten(false);
    return ok && modemOk;
}

void CModemSettings::AppendPlantValues(QVariantList& values) const
{
    CSerialSettings::AppendPlantValues(values);
    values << GetProtocolVariant() << m_sInit << m_sConnect << m_sDisconnect << m_sPhoneNumber << m_nEditPhoneNumber
           << m_nTimeoutInit << m_nTimeoutDial << m_sConnected;
}

} // namespace nb
