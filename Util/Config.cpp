#include "Config.h"

#include "ModulePath.h"
#include "Numbers.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "WinPath.h"

#include <QStandardPaths>

#include <cerrno>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

namespace nb {

namespace {

// The buffer the INI strings are read into holds this many characters with the terminator.
constexpr int kIniBuffer = 260;

QString hexText(int value)
{
    return QStringLiteral("0x") + QString::number(quint32(value), 16).toUpper().rightJustified(4, u'0');
}

} // namespace

CConfig::CConfig(const QString& subkey, RegHive root) : m_key(subkey, root, KEY_READ | KEY_WRITE) {}

CConfig::~CConfig()
{
    m_key.Close();
}

void CConfig::SetIniFile(const QString& path)
{
    m_iniFile = path;
    m_iniFolder = WinPath::directoryOf(path);
}

QString CConfig::GetModuleDirectory()
{
    return ModulePath::moduleDirectory();
}

QString CConfig::JoinPath(const QString& folder, const QString& stored)
{
    QString rel = stored;
    rel.replace(u'\\', u'/');
    // Below the folder, whatever the stored text starts with.
    if (!folder.isEmpty())
        while (rel.startsWith(u'/'))
            rel.remove(0, 1);
    const QString joined = folder + rel;
    if (joined.isEmpty())
        return joined;
    // Files copied from Windows keep names that differ in case from what the plant file says.
    QString found = WinPath::findCaseInsensitive(joined);
    if (joined.endsWith(u'/') && !found.endsWith(u'/'))
        found += u'/';
    return found;
}

QString CConfig::GetIniString(const QString& key, const QString& defaultValue, const QString& section) const
{
    if (m_iniFile.isEmpty())
        return defaultValue.left(kIniBuffer - 1);
    if (m_iniBySection)
        return PrivateProfile::GetSectionString(sectionOf(section), key, defaultValue, kIniBuffer, m_iniFile);
    return PrivateProfile::GetPrivateProfileString(sectionOf(section), key, defaultValue, kIniBuffer, m_iniFile);
}

int CConfig::GetIniInt(const QString& key, int defaultValue, const QString& section) const
{
    if (m_iniFile.isEmpty())
        return defaultValue;
    if (m_iniBySection)
        return PrivateProfile::GetSectionInt(sectionOf(section), key, defaultValue, m_iniFile);
    return PrivateProfile::GetPrivateProfileInt(sectionOf(section), key, defaultValue, m_iniFile);
}

double CConfig::GetIniDouble(const QString& key, double defaultValue, const QString& section) const
{
    return Numbers::leadingDouble(GetIniString(key, Numbers::formatFixed(defaultValue, 6), section));
}

int CConfig::GetIniKeys(QStringList& keys, const QString& section) const
{
    keys.clear();
    if (!m_iniFile.isEmpty())
        keys = m_iniBySection ? PrivateProfile::GetSectionKeys(sectionOf(section), m_iniFile)
                              : PrivateProfile::GetPrivateProfileKeys(sectionOf(section), m_iniFile);
    return int(keys.size());
}

int CConfig::GetIniMap(std::map<quint16, quint16>& map, const QString& section) const
{
    QStringList keys;
    GetIniKeys(keys, section);
    for (const QString& k : keys)
        map[quint16(Numbers::leadingInt(k))] = quint16(GetIniInt(k, 0, section));
    return int(map.size());
}

int CConfig::GetIniMap(std::map<int, int>& map, const QString& section) const
{
    QStringList keys;
    GetIniKeys(keys, section);
    for (const QString& k : keys)
        map[int(Numbers::leadingInt(k))] = GetIniInt(k, 0, section);
    return int(map.size());
}

FileWriteResult CConfig::WriteIniMap(const std::map<quint16, quint16>& map, const QString& section)
{
    if (m_iniFile.isEmpty())
        return FileWriteResult::Failed(ENOENT);
    FileWriteResult result = PrivateProfile::WritePrivateProfileSection(sectionOf(section), QStringList(), m_iniFile);
    for (const auto& [k, v] : map)
        result &= WriteIniInt(QString::number(k), v, section, false);
    return result;
}

FileWriteResult CConfig::WriteIniMap(const std::map<int, int>& map, const QString& section)
{
    if (m_iniFile.isEmpty())
        return FileWriteResult::Failed(ENOENT);
    FileWriteResult result = PrivateProfile::WritePrivateProfileSection(sectionOf(section), QStringList(), m_iniFile);
    for (const auto& [k, v] : map)
        result &= WriteIniInt(QString::number(k), v, section, false);
    return result;
}

FileWriteResult CConfig::WriteIniString(const QString& key, const QString& value, const QString& section)
{
    if (m_iniFile.isEmpty())
        return FileWriteResult::Failed(ENOENT);
    return PrivateProfile::WritePrivateProfileString(sectionOf(section), key, value, m_iniFile);
}

FileWriteResult CConfig::WriteIniInt(const QString& key, int value, const QString& section, bool hex)
{
    return WriteIniString(key, hex ? hexText(value) : QString::number(value), section);
}

QString CConfig::GetIniPath(const QString& key, const QString& defaultValue, const QString& section) const
{
    return JoinPath(m_iniFolder, GetIniString(key, defaultValue, section));
}

// --- registry values --------------------------------------------------------------------------

bool CConfig::SetRegDWord(const QString& name, quint32 value, const QString& subkey)
{
    return m_key.SetDWord(subkeyOf(subkey), name, value);
}

bool CConfig::SetRegInt(const QString& name, int value, const QString& subkey)
{
    return SetRegDWord(name, quint32(value), subkey);
}

bool CConfig::SetRegInt(const QString& name, unsigned value, const QString& subkey)
{
    return SetRegDWord(name, value, subkey);
}

bool CConfig::SetRegInt(const QString& name, qint16 value, const QString& subkey)
{
    return SetRegDWord(name, quint16(value), subkey);
}

bool CConfig::SetRegInt(const QString& name, quint16 value, const QString& subkey)
{
    return SetRegDWord(name, value, subkey);
}

int CConfig::GetRegInt(const QString& name, int* out, int defaultValue, const QString& subkey) const
{
    const int v = int(m_key.GetDWord(subkeyOf(subkey), name, quint32(defaultValue)));
    if (out)
        *out = v;
    return v;
}

unsigned CConfig::GetRegInt(const QString& name, unsigned* out, unsigned defaultValue, const QString& subkey) const
{
    const unsigned v = m_key.GetDWord(subkeyOf(subkey), name, defaultValue);
    if (out)
        *out = v;
    return v;
}

qint16 CConfig::GetRegInt(const QString& name, qint16* out, qint16 defaultValue, const QString& subkey) const
{
    const qint16 v = qint16(quint16(m_key.GetDWord(subkeyOf(subkey), name, quint16(defaultValue))));
    if (out)
        *out = v;
    return v;
}

quint16 CConfig::GetRegInt(const QString& name, quint16* out, quint16 defaultValue, const QString& subkey) const
{
    const quint16 v = quint16(m_key.GetDWord(subkeyOf(subkey), name, defaultValue));
    if (out)
        *out = v;
    return v;
}

int CConfig::GetRegInt(const QString& name, int defaultValue, const QString& subkey) const
{
    return GetRegInt(name, static_cast<int*>(nullptr), defaultValue, subkey);
}

bool CConfig::SetRegString(const QString& name, const QString& value, const QString& subkey)
{
    return m_key.SetString(subkeyOf(subkey), name, value);
}

QString CConfig::GetRegString(const QString& name, QString* out, const QString& defaultValue, const QString& subkey) const
{
    const QString v = m_key.GetString(subkeyOf(subkey), name, defaultValue);
    if (out)
        *out = v;
    return v;
}

QString CConfig::GetRegString(const QString& name, const QString& defaultValue, const QString& subkey) const
{
    return GetRegString(name, static_cast<QString*>(nullptr), defaultValue, subkey);
}

bool CConfig::SetRegInt64(const QString& name, qint64 value, const QString& subkey)
{
    return SetRegString(name, QString::number(value), subkey);
}

qint64 CConfig::GetRegInt64(const QString& name, qint64* out, qint64 defaultValue, const QString& subkey) const
{
    const qint64 v = Numbers::leadingInt(GetRegString(name, QString::number(defaultValue), subkey));
    if (out)
        *out = v;
    return v;
}

// --- machine and user ------------------------------------------------------------------------

bool GetRegisteredOwner(QString& owner, QString& organisation)
{
    struct utsname u{};
    if (uname(&u) != 0)
        return false;
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    RegValue v;
    QString o = RegistryStore::queryValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("RegisteredOwner"), v) == ERROR_SUCCESS &&
                        v.isStringType()
                    ? v.text()
                    : QString();
    const QString org = RegistryStore::queryValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("RegisteredOrganization"), v) ==
                                    ERROR_SUCCESS &&
                                v.isStringType()
                            ? v.text()
                            : QString();
    if (o.isEmpty()) {
        // The account's full name: the first field of its comment.
        std::vector<char> buffer(16384);
        struct passwd pw{};
        struct passwd* found = nullptr;
        if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found) {
            o = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "").section(u',', 0, 0).trimmed();
            if (o.isEmpty() && found->pw_name)
                o = QString::fromLocal8Bit(found->pw_name);
        }
    }
    owner = o;
    organisation = org;
    return true;
}

void GetShellFolder(QString& path, const QString& folderName)
{
    struct Entry {
        const char* name;
        QStandardPaths::StandardLocation location;
    };
    static const Entry table[] = {
        {"Desktop", QStandardPaths::DesktopLocation},
        {"Personal", QStandardPaths::DocumentsLocation},
        {"My Pictures", QStandardPaths::PicturesLocation},
        {"My Music", QStandardPaths::MusicLocation},
        {"My Video", QStandardPaths::MoviesLocation},
        {"Templates", QStandardPaths::TemplatesLocation},
        {"AppData", QStandardPaths::GenericConfigLocation},
        {"Local AppData", QStandardPaths::GenericDataLocation},
        {"Cache", QStandardPaths::GenericCacheLocation},
        {"{374DE290-123F-4565-9164-39C4925E467B}", QStandardPaths::DownloadLocation},
    };
    path.clear();
    for (const Entry& e : table) {
        if (folderName.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            path = QStandardPaths::writableLocation(e.location);
            return;
        }
    }
}

} // namespace nb
