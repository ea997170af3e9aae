#pragma once
#include "FileWriteResult.h"
#include "RegistryKey.h"

#include <QString>
#include <QStringList>

#include <map>

namespace nb {

// One registry key and one INI file: typed INI access, paths relative to the INI file, and
// typed registry values on the key or a named subkey.
//
// An INI call given no section (a null QString) uses the default section, whose name is empty.
// A registry call given no subkey uses the current subkey, which is empty: the key itself.
// While no INI file is set, INI reads answer their defaults and writes fail.
//
// Paths here are local paths ('/'); a folder ends with '/'.
class CConfig {
public:
    CConfig(const QString& subkey, RegHive root);
    virtual ~CConfig();
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;

    // The INI file; its folder becomes the INI folder. The empty path closes it.
    void SetIniFile(const QString& path);
    QString GetIniFile() const { return m_iniFile; }
    // Whether INI reads keep only the section they read instead of the whole file (off by
    // default): for a module that reads a few sections of a file the program holds parsed.
    void SetIniReadsBySection(bool bySection) { m_iniBySection = bySection; }
    // The folder of the INI file with a trailing '/', empty when it has none.
    QString GetIniFolder() const { return m_iniFolder; }

    // The folder of the module whose code runs, with a trailing '/': the program's folder in
    // the program, a driver library's own folder in a driver.
    static QString GetModuleDirectory();

    // A value cut to 259 characters, or the default.
    QString GetIniString(const QString& key, const QString& defaultValue = QString(), const QString& section = QString()) const;
    // The value's leading decimal number (0 without one), or the default when the key is missing.
    int GetIniInt(const QString& key, int defaultValue = 0, const QString& section = QString()) const;
    // The value's leading decimal number with its fraction (0.0 without one), or the default.
    double GetIniDouble(const QString& key, double defaultValue = 0.0, const QString& section = QString()) const;
    // Every key name of the section, in file order; returns the count.
    int GetIniKeys(QStringList& keys, const QString& section = QString()) const;
    // map[key read as a decimal number] = GetIniInt(key, 0) for every key of the section;
    // returns the map's count. The 16-bit form keeps the low 16 bits of keys and values.
    int GetIniMap(std::map<quint16, quint16>& map, const QString& section = QString()) const;
    int GetIniMap(std::map<int, int>& map, const QString& section = QString()) const;
    // Empties the section, then writes every pair in decimal. The first failed write's reason
    // when a write failed.
    FileWriteResult WriteIniMap(const std::map<quint16, quint16>& map, const QString& section = QString());
    FileWriteResult WriteIniMap(const std::map<int, int>& map, const QString& section = QString());
    // A null value deletes the key. A failed write answers the system's reason (ENOENT while no
    // INI file is set).
    FileWriteResult WriteIniString(const QString& key, const QString& value, const QString& section = QString());
    // Decimal, or "0x%04X" with hex.
    FileWriteResult WriteIniInt(const QString& key, int value, const QString& section = QString(), bool hex = false);
    // The INI folder followed by the value, always taken as relative to it (backslashes
    // become '/').
    QString GetIniPath(const QString& key, const QString& defaultValue = QString(), const QString& section = QString()) const;

    // Registry values on the key or the named subkey. A read answers the value (or the
    // default) and stores it through out when out is given; a 16-bit read keeps the low 16 bits.
    bool SetRegInt(const QString& name, int value, const QString& subkey = QString());
    bool SetRegInt(const QString& name, unsigned value, const QString& subkey = QString());
    bool SetRegInt(const QString& name, qint16 value, const QString& subkey = QString());
    bool SetRegInt(const QString& name, quint16 value, const QString& subkey = QString());
    bool SetRegDWord(const QString& name, quint32 value, const QString& subkey = QString());
    int GetRegInt(const QString& name, int* out, int defaultValue, const QString& subkey = QString()) const;
    unsigned GetRegInt(const QString& name, unsigned* out, unsigned defaultValue, const QString& subkey = QString()) const;
    qint16 GetRegInt(const QString& name, qint16* out, qint16 defaultValue, const QString& subkey = QString()) const;
    quint16 GetRegInt(const QString& name, quint16* out, quint16 defaultValue, const QString& subkey = QString()) const;
    int GetRegInt(const QString& name, int defaultValue, const QString& subkey = QString()) const;

    bool SetRegString(const QString& name, const QString& value, const QString& subkey = QString());
    QString GetRegString(const QString& name, QString* out, const QString& defaultValue, const QString& subkey = QString()) const;
    QString GetRegString(const QString& name, const QString& defaultValue = QString(), const QString& subkey = QString()) const;

    // A 64-bit integer kept as decimal text.
    bool SetRegInt64(const QString& name, qint64 value, const QString& subkey = QString());
    qint64 GetRegInt64(const QString& name, qint64* out, qint64 defaultValue, const QString& subkey = QString()) const;

    CRegistryKey& RegistryKey() { return m_key; }
    const CRegistryKey& RegistryKey() const { return m_key; }

protected:
    // The INI file without changing the INI folder.
    void SetIniFileOnly(const QString& path) { m_iniFile = path; }
    void SetDefaultRegSubkey(const QString& subkey) { m_defaultRegSubkey = subkey; }
    QString GetDefaultRegSubkey() const { return m_defaultRegSubkey; }
    // A folder followed by a stored relative path, in local form, matched without regard to
    // case against what exists.
    static QString JoinPath(const QString& folder, const QString& stored);

private:
    QString sectionOf(const QString& section) const { return section.isNull() ? m_defaultSection : section; }
    QString subkeyOf(const QString& subkey) const { return subkey.isNull() ? m_currentRegSubkey : subkey; }

    CRegistryKey m_key;
    QString m_iniFile;
    QString m_iniFolder;
    bool m_iniBySection = false;
    QString m_defaultSection = QStringLiteral("");
    QString m_defaultRegSubkey;
    QString m_currentRegSubkey = QStringLiteral("");
};

// The machine's registered owner and organisation: the values RegisteredOwner and
// RegisteredOrganization of HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion;
// without an owner there, the account's full name (or its login name). False, with both left
// as they were, when the system cannot be asked.
bool GetRegisteredOwner(QString& owner, QString& organisation);

// The user folder of that Windows name ("Desktop", "Personal", "My Pictures", "My Music",
// "My Video", "Templates", "AppData", "Local AppData", "Cache", or the Downloads folder's id)
// from the XDG user folders; empty for any other name.
void GetShellFolder(QString& path, const QString& folderName);

} // namespace nb
