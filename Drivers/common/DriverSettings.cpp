#include "DriverSettings.h"

#include "Config.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CDriverSettings, CObject)

CDriverSettings::CDriverSettings(CConfig* config) : m_pConfig(config)
{
    // Not the virtual one: a subclass is not built yet.
    readCfgFile();
    RememberPlantValues();
}

CDriverSettings::~CDriverSettings()
{
    // A request must never reach a deleted settings object.
    if (ProtocolSettings::GetCurrent() == this)
        ProtocolSettings::SetCurrent(nullptr);
}

void CDriverSettings::ReadCfgFile()
{
    readCfgFile();
}

void CDriverSettings::readCfgFile()
{
    if (!m_pConfig)
        return;
    QString path;
    RegValue value;
    if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, GetProductKeyPath(), QStringLiteral("CfgFile"), value)
            == ERROR_SUCCESS
        && value.isStringType())
        path = value.text();
    m_pConfig->SetIniFile(path);
    // The main program holds the plant file parsed; the driver keeps only the sections it reads.
    m_pConfig->SetIniReadsBySection(true);
}

QString CDriverSettings::GetProductKeyPath() const
{
    if (!m_pConfig)
        return QString();
    const QString key = m_pConfig->RegistryKey().GetSubkeyPath();
    const qsizetype last = key.lastIndexOf(u'\\');
    return last < 0 ? QString() : key.left(last);
}

void CDriverSettings::Load()
{
    if (!m_pConfig)
        return;
    m_bRcNoAnswer = readPlantInt(QStringLiteral("RcNoAnswer"), m_bRcNoAnswer);
    m_nRcNoAnswerWait = readPlantInt(QStringLiteral("RcNoAnswerWait"), m_nRcNoAnswerWait);
    m_nTimeoutStatusNoResponse = readPlantInt(QStringLiteral("TimeoutStatusNoResponse"), m_nTimeoutStatusNoResponse);
    RememberPlantValues();
}

int CDriverSettings::readPlantInt(const QString& key, int value) const
{
    if (!m_sSection.isEmpty())
        return m_pConfig->GetIniInt(key, value, m_sSection);
    // A driver that names no section keeps its values in the section with the empty name, which
    // only a plant it saved to has. A read of that one section would pass over the whole file
    // looking for it at every load; the program holds the plant file parsed (the INI engine is
    // one copy in the process), so it is looked up there.
    const QString file = m_pConfig->GetIniFile();
    return file.isEmpty() ? value : PrivateProfile::GetPrivateProfileInt(m_sSection, key, value, file);
}

bool CDriverSettings::Save()
{
    m_plantWrite = FileWriteResult();
    if (!m_pConfig)
        return false;
    // A changed value that has no file to go to is lost: the caller must hear of it.
    if (m_pConfig->GetIniFile().isEmpty())
        return !PlantValuesChanged();
    FileWriteResult written = m_pConfig->WriteIniInt(QStringLiteral("RcNoAnswer"), m_bRcNoAnswer, m_sSection);
    written &= m_pConfig->WriteIniInt(QStringLiteral("RcNoAnswerWait"), m_nRcNoAnswerWait, m_sSection);
    PlantValuesWritten(written);
    return written.Written();
}

void CDriverSettings::AppendPlantValues(QVariantList& values) const
{
    values << m_bRcNoAnswer << m_nRcNoAnswerWait;
}

QVariantList CDriverSettings::plantValues() const
{
    QVariantList values;
    AppendPlantValues(values);
    return values;
}

void CDriverSettings::RememberPlantValues()
{
    m_storedPlantValues = plantValues();
    m_plantValuesStored = true;
}

void CDriverSettings::PlantValuesWritten(const FileWriteResult& written)
{
    m_plantWrite &= written;
    PlantValuesWritten(m_plantWrite.Written());
}

void CDriverSettings::PlantValuesWritten(bool ok)
{
    if (ok)
        RememberPlantValues();
    else
        m_plantValuesStored = false;
}

bool CDriverSettings::PlantValuesChanged() const
{
    return !m_plantValuesStored || plantValues() != m_storedPlantValues;
}

} // namespace nb
