#pragma once
#include "FileWriteResult.h"

#include <QString>
#include <QStringList>

#include <span>

namespace nb {

class CBasePlant;
class CChoiceList;
class CComManager;
class CConfig;

// One numeric setting of the plant file: its section and key, the default when the key is
// missing and the range the page accepts.
struct CfgSettingKey {
    const char* section;
    const char* key;
    int defaultValue;
    int minValue;
    int maxValue;
};

// The general page's settings ([global]).
struct CfgGeneralSettings {
    QString alarms;
    // Alarms as Load found it, null when the key is missing. A missing key means the plant's
    // "ALARMS\" folder and an empty one the plant folder itself, so Alarms is written only when
    // the field differs from this.
    QString alarmsRead;
    QString errorHelpFile = QStringLiteral("Error.hlp");
    QString comDriver;
    int comAutostart = 0;
    int commRMC = 1;
    int commVisual = 1;

    static const CfgSettingKey kComAutostart;
    static const CfgSettingKey kCommRMC;
    static const CfgSettingKey kCommVisual;

    // The values of the plant file, each with its default when missing.
    static CfgGeneralSettings Load(const CConfig& config);
    // Writes ErrorHelpfile, ComDriver, ComAutostart, CommRMC and CommVisual (Alarms is written
    // by CCfgDriverSettings::Apply, before the driver changes). The first failed write's reason
    // when a write failed.
    FileWriteResult Save(CConfig& config) const;
};

// The service page's settings ([Config] and [global]).
struct CfgServiceSettings {
    int dataBufferSize = 1000;
    int visValuesStartId = 900;
    int visValuesCount = 69;
    int testMode = 0;
    int idControl = 503;
    int comIdleSleep = 100;
    QString caption;
    int showAppName = 1;

    static constexpr int kCaptionLength = 200;
    static const CfgSettingKey kDataBufferSize;
    static const CfgSettingKey kVisValuesStartId;
    static const CfgSettingKey kVisValuesCount;
    static const CfgSettingKey kTestMode;
    static const CfgSettingKey kIdControl;
    static const CfgSettingKey kComIdleSleep;
    static const CfgSettingKey kShowAppName;

    static CfgServiceSettings Load(const CConfig& config);
    FileWriteResult Save(CConfig& config) const;
};

// What the general page does beyond reading and writing keys: the driver list, the driver's
// own settings and applying the communication settings to the running plant.
class CCfgDriverSettings {
public:
    explicit CCfgDriverSettings(CComManager* manager) : m_manager(manager) {}

    // While connected the driver cannot change: its combo and settings button are disabled.
    bool IsConnected() const;
    // Fills the combo with the registered drivers (item data = index into the names) and
    // answers the entry of the driver in use for the name (compared without case): the one
    // named, or the one the manager falls back to when the name is not registered (also for an
    // empty name); -1 when none.
    int FillDriverCombo(CChoiceList& combo, const QString& current);
    const QStringList& GetDriverNames() const { return m_names; }
    // The registry name of an entry's item data; empty outside the list.
    QString DriverName(intptr_t itemData) const;

    // The driver's own settings dialog: its library loaded and an object made without
    // AfterNew, EditProperties, then both go again. -1 when it cannot be loaded.
    int EditDriverProperties(const QString& registryName) const;

    // OK of the general page: writes the settings; when not connected the chosen driver is
    // selected at once; then the cyclic requests of the plant are registered once more
    // (withdrawn first, so none is served twice) after CommVisual and CommRMC. The first failed
    // write's reason when a write failed.
    FileWriteResult Apply(CConfig& config, const CfgGeneralSettings& settings, CBasePlant* plant) const;

private:
    CComManager* m_manager;
    QStringList m_names;
};

} // namespace nb
