/*
 * Reads and writes the general and service settings of the plant file and applies the
 * communication settings. Each numeric key is described by a CfgSettingKey giving its section,
 * name, default and the range the pages accept. Load fills a struct from the file, with defaults
 * for missing keys. Save writes the keys back, folding each write's result into one with &=.
 * CCfgDriverSettings wraps the communication manager for the general page: the driver combo,
 * names, properties dialog and Apply. Apply writes Alarms when changed, switches the driver when
 * disconnected, saves, and registers the plant's cyclic polling again.
 */
#include "settings/CfgSettings.h"

#include "Config.h"
#include "Protocol.h"
#include "com/ComManager.h"
#include "tree/BasePlant.h"

namespace nb {

namespace {

const QString kGlobal = QStringLiteral("global");
const QString kConfig = QStringLiteral("Config");

int read(const CConfig& config, const CfgSettingKey& key)
{
    // Returns the key's default when missing. The range is not enforced here; the pages validate
    // it on input.
    return config.GetIniInt(QLatin1String(key.key), key.defaultValue, QLatin1String(key.section));
}

// An empty text is written as an empty value: a null text would delete the key.
QString stored(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

FileWriteResult write(CConfig& config, const CfgSettingKey& key, int value)
{
    return config.WriteIniInt(QLatin1String(key.key), value, QLatin1String(key.section));
}

} // namespace

// Fields in order: section, key, default, minimum, maximum.
const CfgSettingKey CfgGeneralSettings::kComAutostart{"global", "ComAutostart", 0, 0, 1};
const CfgSettingKey CfgGeneralSettings::kCommRMC{"global", "CommRMC", 1, 0, 2};
const CfgSettingKey CfgGeneralSettings::kCommVisual{"global", "CommVisual", 1, 0, 2};

const CfgSettingKey CfgServiceSettings::kDataBufferSize{"Config", "DataBufferSize", 1000, 1, 65535};
const CfgSettingKey CfgServiceSettings::kVisValuesStartId{"Config", "VisValuesStartID", 900, 0, 65535};
const CfgSettingKey CfgServiceSettings::kVisValuesCount{"Config", "VisValuesCount", 69, 1, 65535};
const CfgSettingKey CfgServiceSettings::kTestMode{"global", "TestMode", 0, 0, 1};
const CfgSettingKey CfgServiceSettings::kIdControl{"Config", "IDControl", 503, 1, 65535};
const CfgSettingKey CfgServiceSettings::kComIdleSleep{"global", "ComIdleSleep", 100, 0, 2000};
const CfgSettingKey CfgServiceSettings::kShowAppName{"global", "ShowAppName", 1, 0, 1};

CfgGeneralSettings CfgGeneralSettings::Load(const CConfig& config)
{
    CfgGeneralSettings s;
    // The null default lets a missing key load as null, which alarmsRead keeps apart from an empty
    // value.
    s.alarms = config.GetIniString(QStringLiteral("Alarms"), QString(), kGlobal);
    // Kept as loaded so Apply can tell whether the user changed the field.
    s.alarmsRead = s.alarms;
    s.errorHelpFile = config.GetIniString(QStringLiteral("ErrorHelpfile"), QStringLiteral("Error.hlp"), kGlobal);
    s.comDriver = config.GetIniString(QStringLiteral("ComDriver"), QString(), kGlobal);
    s.comAutostart = read(config, kComAutostart);
    s.commRMC = read(config, kCommRMC);
    s.commVisual = read(config, kCommVisual);
    return s;
}

FileWriteResult CfgGeneralSettings::Save(CConfig& config) const
{
    // Alarms is not among these writes.
    FileWriteResult result = config.WriteIniString(QStringLiteral("ErrorHelpfile"), stored(errorHelpFile), kGlobal);
    result &= config.WriteIniString(QStringLiteral("ComDriver"), stored(comDriver), kGlobal);
    result &= write(config, kComAutostart, comAutostart);
    result &= write(config, kCommRMC, commRMC);
    result &= write(config, kCommVisual, commVisual);
    return result;
}

CfgServiceSettings CfgServiceSettings::Load(const CConfig& config)
{
    CfgServiceSettings s;
    s.dataBufferSize = read(config, kDataBufferSize);
    s.visValuesStartId = read(config, kVisValuesStartId);
    s.visValuesCount = read(config, kVisValuesCount);
    s.testMode = read(config, kTestMode);
    s.idControl = read(config, kIdControl);
    s.comIdleSleep = read(config, kComIdleSleep);
    s.caption = config.GetIniString(QStringLiteral("Caption"), QString(), kGlobal);
    s.showAppName = read(config, kShowAppName);
    return s;
}

FileWriteResult CfgServiceSettings::Save(CConfig& config) const
{
    FileWriteResult result = write(config, kTestMode, testMode);
    result &= write(config, kDataBufferSize, dataBufferSize);
    result &= write(config, kVisValuesStartId, visValuesStartId);
    result &= write(config, kVisValuesCount, visValuesCount);
    result &= write(config, kIdControl, idControl);
    result &= write(config, kComIdleSleep, comIdleSleep);
    result &= write(config, kShowAppName, showAppName);
    result &= config.WriteIniString(QStringLiteral("Caption"), stored(caption), kGlobal);
    return result;
}

bool CCfgDriverSettings::IsConnected() const
{
    // Without a manager the page counts as disconnected, so the driver controls stay enabled.
    return m_manager && m_manager->IsConnected() != 0;
}

int CCfgDriverSettings::FillDriverCombo(CChoiceList& combo, const QString& current)
{
    // Cleared first so item data never maps to names of an earlier fill. Without a manager the
    // combo is left unfilled and -1 is returned.
    m_names.clear();
    if (!m_manager)
        return -1;
    m_manager->FillDriverCombo(combo, m_names);
    // A name not registered here stands for the driver the manager loads in its place.
    const QString inUse = m_manager->RegisteredDriverName(current);
    if (inUse.isEmpty())
        return -1;
    // Case is ignored, so "serial" matches an entry named "Serial".
    for (int i = 0; i < int(m_names.size()); ++i)
        if (m_names[i].compare(inUse, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString CCfgDriverSettings::DriverName(intptr_t itemData) const
{
    // Negative data or data past the names gives an empty name.
    return itemData >= 0 && itemData < m_names.size() ? m_names[qsizetype(itemData)] : QString();
}

int CCfgDriverSettings::EditDriverProperties(const QString& registryName) const
{
    if (!m_manager || registryName.isEmpty())
        return -1;
    // The unique_ptr releases the loaded driver when the function returns.
    std::unique_ptr<CDriverLibrary> driver = m_manager->LoadDriver(registryName, false);
    if (!driver || !driver->Object())
        return -1;
    // The driver's own result is passed back unchanged.
    return driver->Object()->EditProperties();
}

FileWriteResult CCfgDriverSettings::Apply(CConfig& config, const CfgGeneralSettings& settings,
                                          CBasePlant* plant) const
{
    FileWriteResult result;
    // Null and empty compare equal: a missing key left empty stays missing.
    if (settings.alarms != settings.alarmsRead)
        result = config.WriteIniString(QStringLiteral("Alarms"), stored(settings.alarms), kGlobal);
    // An empty name selects the driver the manager falls back to, as a plant without one does.
    if (m_manager && !IsConnected())
        m_manager->SelectDriver(settings.comDriver);
    // Saved after the Alarms write and after the driver switch.
    result &= settings.Save(config);
    if (plant && m_manager) {
        CRequestList& requests = m_manager->GetRequestList();
        // Both are withdrawn first and then registered again per setting. With CommVisual 1 and
        // CommRMC 0, for example, only visualization polling ends up registered.
        plant->SetVisualizationPolling(false, requests);
        plant->SetRemoteControlPolling(false, requests);
        if (settings.commVisual != 0)
            plant->SetVisualizationPolling(true, requests);
        if (settings.commRMC != 0)
            plant->SetRemoteControlPolling(true, requests);
    }
    return result;
}

} // namespace nb
