#pragma once
#include "Config.h"

#include <QObject>

#include <atomic>
#include <map>

namespace nb {

// The settings of a deliverable: the product key
// (HKEY_LOCAL_MACHINE\Software\<company>\<application>) for machine-wide values and the open
// plant file, as the INI file, for the plant's values. Paths come back as local paths; a folder ends with '/'. A stored path is taken
// relative to the plant file's folder, the program folder or the current folder as each
// getter says, its backslashes read as '/', and matched without regard to case against what
// exists.
//
// Created and changed on the user-interface thread; other threads only read.
class CAppSettings : public CConfig {
public:
    // The product key's path, as CProductInfo::GetRegistryPath() gives it.
    explicit CAppSettings(const QString& registryPath);

    // Cached plant values (low 16 bits), kept from the plant opened before when a plant lacks them.
    quint16 GetVisValuesStartID() const { return m_visValuesStartId.load(std::memory_order_relaxed); }
    quint16 GetVisValuesCount() const { return m_visValuesCount.load(std::memory_order_relaxed); }
    quint16 GetIDControl() const { return m_idControl.load(std::memory_order_relaxed); }
    quint16 GetDataBufferSize() const { return m_dataBufferSize.load(std::memory_order_relaxed); }
    quint16 GetComIdleSleep() const { return m_comIdleSleep.load(std::memory_order_relaxed); }
    // Reads them again from the plant file, each with its current value as the default.
    void ReloadConfigIds();

    // [global] Alarms as the plant names it: a path with a drive letter (or a local absolute
    // path) as it stands, else relative to the plant folder; "ALARMS\" when the key is missing.
    QString GetNamedAlarmPath() const;
    // Where the alarm files go: the named folder, with two exceptions that keep every alarm. A
    // folder inside the plant's that cannot be written: the same name in the plant's folder of
    // the user's data folder (PlantPath::recordingLocation). A folder outside the plant's (also
    // one a link leads out to) on a plant of another owner, where that owner may not write
    // (PlantReach): "ALARMS/" in the plant's folder of the user's data folder.
    QString GetAlarmPath() const;
    // The value named variable (DL_PATH, ...) of the subkey "Environment", or the default; a
    // relative one below baseFolder when one is given.
    QString GetEnvironmentPath(const QString& variable, const QString& defaultValue,
                               const QString& baseFolder = QString()) const;
    // The data-logging folder as named: DL_PATH (default "DL\"), a relative one in the program's
    // folder, whatever the current folder is.
    QString GetNamedDataLoggingPath() const;
    // Where recordings go: the named folder, or the same name in the user's data folder when
    // the named one cannot be written.
    QString GetDataLoggingPath() const;
    QString GetLanguagePath() const;
    QString GetStdValuesPath() const;
    QString GetPrintLogoFile() const;
    QString GetPrintCaption() const;
    double GetLogoX() const;
    double GetLogoY() const;
    double GetLogoCX() const;
    double GetLogoCY() const;
    QString GetErrorHelpFile() const;
    int GetCommRMC() const;
    int GetCommVisual() const;
    QString GetEventMemoryFile() const;
    // Empty when [Options] File is empty or missing.
    QString GetOptionsFile() const;
    QString GetStsLogFile() const;

    QString GetLanguage() const;
    // Takes effect at the next start.
    bool SetLanguage(const QString& language);
    // Language name to "library file,number".
    std::map<QString, QString> GetLanguages() const;
    // The program folder followed by the chosen language's library file (a full path names the
    // file itself); empty without a language.
    QString GetLanguageLibraryPath() const;
    // The language library to load, the one rule of the program and the drivers: the path above
    // when the library (its links and ".." followed) lies inside the program folder, or is that
    // folder itself (no entry: the version check reports it). A library outside the folder is
    // not loaded: empty, with the reason (string 2074) in refused. Empty without a language.
    QString GetLanguageLibraryToLoad(QString* refused) const;
    quint16 GetLanguageNumber() const;

    int GetCfgSyntaxCheck() const;
    // "cfgcheck.log" or the value, in the program folder (in the user's data folder when the
    // program folder cannot be written).
    QString GetCfgSyntaxCheckFile() const;

    // External tools: [External Tools] Tool0 .. Tool<ToolCount-1>, each
    // "menu text;command line;pauses flag".
    int GetToolCount() const;
    QString GetToolName(unsigned n) const;
    // The command line with its variables expanded, for the menu and for display.
    QString GetToolCommand(unsigned n) const;
    // What runs: the command line split into a program and its arguments first, each then
    // expanded on its own, so that blanks or other characters in what a variable holds never
    // change what runs. False when the entry has no command.
    bool GetToolProgram(unsigned n, QString& program, QStringList& arguments) const;
    bool GetToolPausesComm(unsigned n) const;

    // Opens the error help file at the topic; when that fails, says so in a box. True when the
    // help was shown.
    bool ShowErrorHelp(QObject* window, unsigned contextId) const;

private:
    QString toolEntry(unsigned n) const;
    QString expand(const QString& text) const;
    QString variable(const QString& name) const;
    QString comLine() const;
    QString helpFilePath() const;

    std::atomic<quint16> m_visValuesStartId{900};
    std::atomic<quint16> m_visValuesCount{69};
    std::atomic<quint16> m_idControl{503};
    std::atomic<quint16> m_dataBufferSize{1000};
    std::atomic<quint16> m_comIdleSleep{100};
};

} // namespace nb
