/*
 * Loads and saves the modem driver's own keys in its section of the plant file, on top of what
 * CKivSettings keeps; the constructor hands the base the modem's defaults for the repetitions and
 * time-outs. LoadOwn and SaveOwn cover the same eight keys, and AppendPlantValues lists those
 * eight values after the base's values.
 */
#include "ModemSettings.h"

#include "Config.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CModemSettings, CKivSettings)

namespace {
const QString kInit = QStringLiteral("Init");
const QString kConnect = QStringLiteral("Connect");
const QString kDisconnect = QStringLiteral("Disconnect");
const QString kPhoneNumber = QStringLiteral("PhoneNumber");
const QString kEditPhoneNumber = QStringLiteral("EditPhoneNumber");
const QString kTimeoutInit = QStringLiteral("TimeoutInit");
const QString kTimeoutDial = QStringLiteral("TimeoutDial");
const QString kConnected = QStringLiteral("Connected");
} // namespace

CModemSettings::CModemSettings(CConfig* config)
    : CKivSettings(config, kSection,
                   {kDefaultWriteReply, kDefaultTimeoutRead, kDefaultReadReply, kDefaultTimeoutReadNoAnswer,
                    kDefaultTimeoutReadError, kDefaultTimeoutWrite})
{
    // The defaults and our own count as stored until the user changes them.
    RememberPlantValues();
}

void CModemSettings::LoadOwn(CConfig& config)
{
    const QString& section = GetSection();
    // Each read passes the member's current value as the fallback, which is the header default on
    // a first load.
    m_sInit = config.GetIniString(kInit, m_sInit, section);
    m_sConnect = config.GetIniString(kConnect, m_sConnect, section);
    m_sDisconnect = config.GetIniString(kDisconnect, m_sDisconnect, section);
    m_sPhoneNumber = config.GetIniString(kPhoneNumber, m_sPhoneNumber, section);
    m_nEditPhoneNumber = config.GetIniInt(kEditPhoneNumber, m_nEditPhoneNumber, section);
    m_nTimeoutInit = config.GetIniInt(kTimeoutInit, m_nTimeoutInit, section);
    m_nTimeoutDial = config.GetIniInt(kTimeoutDial, m_nTimeoutDial, section);
    m_sConnected = config.GetIniString(kConnected, m_sConnected, section);
}

bool CModemSettings::SaveOwn(CConfig& config)
{
    const QString& section = GetSection();
    // Only the first write's result needs Written(); each later write stands before "&& ok", so
    // one failed write does not skip the keys after it.
    bool ok = config.WriteIniString(kInit, m_sInit, section).Written();
    ok = config.WriteIniString(kConnect, m_sConnect, section) && ok;
    ok = config.WriteIniString(kDisconnect, m_sDisconnect, section) && ok;
    ok = config.WriteIniString(kPhoneNumber, m_sPhoneNumber, section) && ok;
    ok = config.WriteIniInt(kEditPhoneNumber, m_nEditPhoneNumber, section) && ok;
    ok = config.WriteIniInt(kTimeoutInit, m_nTimeoutInit, section) && ok;
    ok = config.WriteIniInt(kTimeoutDial, m_nTimeoutDial, section) && ok;
    ok = config.WriteIniString(kConnected, m_sConnected, section) && ok;
    return ok;
}

void CModemSettings::AppendPlantValues(QVariantList& values) const
{
    // The base's values come first, then the eight modem values in the order SaveOwn writes them.
    CKivSettings::AppendPlantValues(values);
    values << m_sInit << m_sConnect << m_sDisconnect << m_sPhoneNumber << m_nEditPhoneNumber << m_nTimeoutInit
           << m_nTimeoutDial << m_sConnected;
}

} // namespace nb
