#include "AppSettings.h"

#include "HelpFailureText.h"
#include "HelpService.h"
#include "MessageService.h"
#include "ModulePath.h"
#include "Numbers.h"
#include "PlantPath.h"
#include "PlantReach.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "WinPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace nb {

namespace {

const QString kGlobal = QStringLiteral("global");
const QString kConfig = QStringLiteral("Config");
const QString kTools = QStringLiteral("External Tools");
const QString kRs232 = QStringLiteral("RS232");
const QString kEnvironment = QStringLiteral("Environment");
const QString kLanguages = QStringLiteral("Languages");
const QString kEventMemoryFile = QStringLiteral("EvMem.dat");

// "Die Sprachbibliothek %1 wird nicht geladen: sie muss im Programmverzeichnis %2 liegen."
constexpr unsigned kLanguageOutsideFolderString = 2074;

bool hasDrive(const QString& s)
{
    return s.size() >= 2 && s[1] == u':' && s[0].isLetter() && s[0].unicode() < 128;
}

// Splits a command line as Windows programs split theirs: blanks separate arguments, double
// quotes group them ("" inside quotes is a quote), backslashes count only before a quote.
QStringList splitCommandLine(const QString& line)
{
    QStringList args;
    QString cur;
    bool inQuotes = false;
    bool have = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\') {
            qsizetype k = 0;
            while (i + k < line.size() && line[i + k] == u'\\')
                ++k;
            if (i + k < line.size() && line[i + k] == u'"') {
                cur += QString(k / 2, u'\\');
                if (k % 2) {
                    cur += u'"';
                    i += k; // past the escaped quote
                } else {
                    i += k - 1; // the quote itself is handled next
                }
            } else {
                cur += QString(k, u'\\');
                i += k - 1;
            }
            have = true;
            continue;
        }
        if (c == u'"') {
            if (inQuotes && i + 1 < line.size() && line[i + 1] == u'"') {
                cur += u'"';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            have = true;
            continue;
        }
        if ((c == u' ' || c == u'\t') && !inQuotes) {
            if (have)
                args << cur;
            cur.clear();
            have = false;
            continue;
        }
        cur += c;
        have = true;
    }
    if (have)
        args << cur;
    return args;
}

} // namespace

CAppSettings::CAppSettings(const QString& registryPath) : CConfig(registryPath, HKEY_LOCAL_MACHINE)
{
    // Recorded only; the values sit on the product key itself or on the subkey a call names.
    SetDefaultRegSubkey(QStringLiteral("Parameters"));
}

void CAppSettings::ReloadConfigIds()
{
    auto reload = [this](std::atomic<quint16>& field, const char* key, const QString& section) {
        field.store(quint16(GetIniInt(QLatin1String(key), field.load(), section)), std::memory_order_relaxed);
    };
    reload(m_dataBufferSize, "DataBufferSize", kConfig);
    reload(m_visValuesStartId, "VisValuesStartID", kConfig);
    reload(m_visValuesCount, "VisValuesCount", kConfig);
    reload(m_comIdleSleep, "ComIdleSleep", kGlobal);
    reload(m_idControl, "IDControl", kConfig);
}

QString CAppSettings::GetNamedAlarmPath() const
{
    const QString value = GetIniString(QStringLiteral("Alarms"), QStringLiteral("ALARMS\\"), kGlobal);
    if (hasDrive(value) || value.startsWith(u'/'))
        return JoinPath(QString(), WinPath::withSlash(WinPath::toLocal(value)));
    return JoinPath(GetIniFolder(), WinPath::withSlash(QString(value).replace(u'\\', u'/')));
}

QString CAppSettings::GetAlarmPath() const
{
    const QString value = GetIniString(QStringLiteral("Alarms"), QStringLiteral("ALARMS\\"), kGlobal);
    const QString path = GetNamedAlarmPath();
    if (GetIniFolder().isEmpty())
        return path;
    // Alarms are never lost to a plant folder the user cannot write.
    if (!hasDrive(value) && !value.startsWith(u'/') && !PlantPath::inside(GetIniFolder(), value).isEmpty())
        return PlantPath::recordingLocation(GetIniFile(), path);
    // A folder elsewhere is the plant owner's choice, and so only where she may write too: run
    // by anyone else (root), nothing is made, written or deleted in a folder she could not touch.
    if (PlantReach::plantMayWriteIn(GetIniFile(), path))
        return path;
    return PlantPath::userLocation(GetIniFile(), QStringLiteral("ALARMS/"));
}

QString CAppSettings::GetEnvironmentPath(const QString& variable, const QString& defaultValue,
                                        const QString& baseFolder) const
{
    std::map<QString, QString> env;
    RegistryKey().GetStringMap(kEnvironment, env);
    QString result = defaultValue;
    for (const auto& [name, data] : env) {
        if (name.toUpper() != variable)
            continue;
        result = data;
        while (result.endsWith(u'\\') || (result.size() > 1 && result.endsWith(u'/')))
            result.chop(1);
        break;
    }
    return JoinPath(QString(), WinPath::withSlash(WinPath::toLocal(result, baseFolder)));
}

QString CAppSettings::GetNamedDataLoggingPath() const
{
    // Never the current folder: whoever starts the program chooses it, and a link put there
    // would lead the recordings anywhere.
    return GetEnvironmentPath(QStringLiteral("DL_PATH"), QStringLiteral("DL\\"), GetModuleDirectory());
}

QString CAppSettings::GetDataLoggingPath() const
{
    const QString path = GetNamedDataLoggingPath();
    // Recordings never go to a folder the user cannot write (the default beside an installed
    // program): the user's data folder takes them instead.
    const QFileInfo folder(QDir::cleanPath(path));
    if (folder.fileName().isEmpty())
        return path;
    const QString parent = WinPath::withSlash(folder.absolutePath());
    const QString located = ModulePath::writableLocation(folder.fileName() + u'/', parent);
    if (!located.startsWith(parent))
        return located;
    // A fresh program folder has none yet (its folder is there and may be written); a folder
    // named elsewhere is the administrator's to make.
    if (path.startsWith(GetModuleDirectory()) && !QFileInfo(path).isDir())
        QDir().mkdir(path);
    return path;
}

QString CAppSettings::GetLanguagePath() const
{
    return GetEnvironmentPath(QStringLiteral("LNG_PATH"), QString());
}

QString CAppSettings::GetStdValuesPath() const
{
    return GetEnvironmentPath(QStringLiteral("STD_PATH"), QString());
}

QString CAppSettings::GetPrintLogoFile() const
{
    return JoinPath(GetIniFolder(), GetIniString(QStringLiteral("logo"), QStringLiteral("prnLOGO.BMP")));
}

QString CAppSettings::GetPrintCaption() const
{
    return GetIniString(QStringLiteral("prncap"));
}

double CAppSettings::GetLogoX() const { return GetIniDouble(QStringLiteral("LogoX"), 0.2); }
double CAppSettings::GetLogoY() const { return GetIniDouble(QStringLiteral("LogoY"), 0.1); }
double CAppSettings::GetLogoCX() const { return GetIniDouble(QStringLiteral("LogoCX"), 3.21); }
double CAppSettings::GetLogoCY() const { return GetIniDouble(QStringLiteral("LogoCY"), 0.9); }

QString CAppSettings::GetErrorHelpFile() const
{
    return GetIniString(QStringLiteral("ErrorHelpfile"), QStringLiteral("Error.hlp"), kGlobal);
}

int CAppSettings::GetCommRMC() const
{
    return GetIniInt(QStringLiteral("CommRMC"), 1, kGlobal);
}

int CAppSettings::GetCommVisual() const
{
    return GetIniInt(QStringLiteral("CommVisual"), 1, kGlobal);
}

// Plant folder + [global] EventMemoryFile; the default beside the plant file when the value would
// lead out of the plant's folder (PlantPath::inside), and no store at all (empty) when the default
// does too. A store that exists beside the plant is used as it is, also one that may only be read;
// one still to be made goes where recordings go when the plant's folder cannot be written.
QString CAppSettings::GetEventMemoryFile() const
{
    const QString value = GetIniString(QStringLiteral("EventMemoryFile"), kEventMemoryFile, kGlobal);
    if (GetIniFolder().isEmpty())
        return JoinPath(GetIniFolder(), value);
    QString path = PlantPath::inside(GetIniFolder(), value);
    if (path.isEmpty())
        path = PlantPath::inside(GetIniFolder(), kEventMemoryFile);
    path = PlantPath::withoutFinalLink(GetIniFolder(), path);
    if (path.isEmpty())
        return QString();
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink())
        return path;
    return PlantPath::recordingLocation(GetIniFile(), path);
}

QString CAppSettings::GetOptionsFile() const
{
    const QString file = GetIniString(QStringLiteral("File"), QString(), QStringLiteral("Options"));
    return file.isEmpty() ? QString() : JoinPath(GetIniFolder(), file);
}

// Plant folder + [Trigger] LogFile, in the plant's folder of the user's data folder where the
// plant's folder cannot be written (PlantPath::recordingLocation); empty when the value would
// lead out of the plant's folder: no protocol then.
QString CAppSettings::GetStsLogFile() const
{
    const QString value = GetIniString(QStringLiteral("LogFile"), QStringLiteral("STS.log"), QStringLiteral("Trigger"));
    if (GetIniFolder().isEmpty())
        return JoinPath(GetIniFolder(), value);
    return PlantPath::recordingLocation(GetIniFile(),
                                        PlantPath::withoutFinalLink(GetIniFolder(), PlantPath::inside(GetIniFolder(), value)));
}

QString CAppSettings::GetLanguage() const
{
    return GetRegString(QStringLiteral("Language"), QString());
}

bool CAppSettings::SetLanguage(const QString& language)
{
    return SetRegString(QStringLiteral("Language"), language);
}

std::map<QString, QString> CAppSettings::GetLanguages() const
{
    std::map<QString, QString> languages;
    RegistryKey().GetStringMap(kLanguages, languages);
    return languages;
}

QString CAppSettings::GetLanguageLibraryPath() const
{
    const QString language = GetLanguage();
    if (language.isEmpty())
        return QString();
    const QString entry = RegistryKey().GetString(kLanguages, language, QString());
    return WinPath::resolve(entry.section(u',', 0, 0), GetModuleDirectory());
}

QString CAppSettings::GetLanguageLibraryToLoad(QString* refused) const
{
    const QString path = GetLanguageLibraryPath();
    if (path.isEmpty())
        return path;
    const QString folder = GetModuleDirectory();
    const QString inside = QDir(folder).canonicalPath();
    // Where the file really is; for a missing file, where its folder really is (the version
    // check then says that it is missing).
    const QFileInfo info(path);
    QString real = info.canonicalFilePath();
    if (real.isEmpty()) {
        const QString parent = QDir(info.absolutePath()).canonicalPath();
        real = parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : parent + u'/' + info.fileName();
    }
    if (!inside.isEmpty() && (real == inside || real.startsWith(inside + u'/')))
        return path;
    if (refused) {
        *refused = FormatResString(kLanguageOutsideFolderString,
                                   {QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder)});
    }
    return QString();
}

quint16 CAppSettings::GetLanguageNumber() const
{
    const QString language = GetLanguage();
    if (language.isEmpty())
        return 0;
    const QString entry = RegistryKey().GetString(kLanguages, language, QString());
    const qsizetype comma = entry.indexOf(u',');
    if (comma < 0)
        return 0;
    return quint16(Numbers::leadingInt(QStringView(entry).mid(comma + 1)));
}

int CAppSettings::GetCfgSyntaxCheck() const
{
    return GetRegInt(QStringLiteral("CfgSyntaxCheck"), 1);
}

QString CAppSettings::GetCfgSyntaxCheckFile() const
{
    QString name = GetRegString(QStringLiteral("CfgSyntaxCheckFile"), QStringLiteral("cfgcheck.log"));
    name.replace(u'\\', u'/');
    return ModulePath::writableLocation(name, GetModuleDirectory());
}

// --- external tools ---------------------------------------------------------------------------

QString CAppSettings::toolEntry(unsigned n) const
{
    return GetIniString(QStringLiteral("Tool%1").arg(n), QString(), kTools);
}

int CAppSettings::GetToolCount() const
{
    return GetIniInt(QStringLiteral("ToolCount"), 0, kTools);
}

QString CAppSettings::GetToolName(unsigned n) const
{
    return toolEntry(n).section(u';', 0, 0);
}

QString CAppSettings::GetToolCommand(unsigned n) const
{
    const QString entry = toolEntry(n);
    if (!entry.contains(u';'))
        return QString();
    return expand(entry.section(u';', 1, 1));
}

bool CAppSettings::GetToolProgram(unsigned n, QString& program, QStringList& arguments) const
{
    program.clear();
    arguments.clear();
    const QString entry = toolEntry(n);
    if (!entry.contains(u';'))
        return false;
    QStringList parts = splitCommandLine(entry.section(u';', 1, 1));
    if (parts.isEmpty())
        return false;
    program = expand(parts.takeFirst());
    if (program.contains(u'\\'))
        program = WinPath::toLocal(program);
    for (const QString& p : parts)
        arguments << expand(p);
    return !program.isEmpty();
}

bool CAppSettings::GetToolPausesComm(unsigned n) const
{
    const QString entry = toolEntry(n);
    const qsizetype last = entry.lastIndexOf(u';');
    return last >= 0 && entry.mid(last + 1) != QLatin1String("0");
}

QString CAppSettings::expand(const QString& text) const
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            out += text[i++];
            continue;
        }
        const qsizetype close = text.indexOf(u'%', i + 1);
        if (close < 0) {
            // An open variable runs to the end; a lone '%' at the end is dropped.
            out += variable(text.mid(i + 1));
            break;
        }
        out += variable(text.mid(i + 1, close - i - 1));
        i = close + 1;
    }
    return out;
}

QString CAppSettings::variable(const QString& name) const
{
    const QString n = name.toUpper();
    if (n == QLatin1String("CFG_PATH"))
        return GetIniFolder();
    if (n == QLatin1String("APP_PATH"))
        return GetModuleDirectory();
    if (n == QLatin1String("ALM_PATH"))
        return GetAlarmPath();
    if (n == QLatin1String("DL_PATH"))
        return GetDataLoggingPath();
    if (n == QLatin1String("LNG_PATH"))
        return GetLanguagePath();
    if (n == QLatin1String("STD_PATH"))
        return GetStdValuesPath();
    if (n == QLatin1String("LNG"))
        return GetLanguage();
    if (n == QLatin1String("COM"))
        return comLine();
    return QString();
}

QString CAppSettings::comLine() const
{
    // The serial line of the direct-serial driver: its port from its own registry key, the
    // line settings from the plant file.
    const quint32 port = RegistryKey().GetDWord(QStringLiteral("Vostrel"), QStringLiteral("Port"), 1);
    const int baud = GetIniInt(QStringLiteral("Baud"), 9600, kRs232);
    const int parity = GetIniInt(QStringLiteral("Parity"), 1, kRs232);
    const int dataBits = GetIniInt(QStringLiteral("DataBits"), 8, kRs232);
    const int stopBits = GetIniInt(QStringLiteral("StopBits"), 0, kRs232);
    // The parity numbers of a Windows serial line: none, odd, even, mark, space.
    static const char* const parities[] = {"N", "O", "E", "M", "S"};
    static const char* const stops[] = {"1", "1.5", "2"};
    const QString parityText = parity >= 0 && parity < 5 ? QLatin1String(parities[parity]) : QString();
    const QString stopText = stopBits >= 0 && stopBits < 3 ? QLatin1String(stops[stopBits]) : QString();
    return QStringLiteral("COM%1,%2,%3,%4,%5")
        .arg(QString::number(port), QString::number(quint32(baud)), parityText, QString::number(quint32(dataBits)),
             stopText);
}

// --- help ---------------------------------------------------------------------------------------

QString CAppSettings::helpFilePath() const
{
    const QString file = GetErrorHelpFile();
    if (file.isEmpty())
        return QString();
    if (hasDrive(file) || file.startsWith(u'/'))
        return WinPath::resolve(file);
    // Beside the plant file, else beside the program.
    const QString inPlant = GetIniFolder().isEmpty() ? QString() : JoinPath(GetIniFolder(), file);
    const QString inProgram = JoinPath(GetModuleDirectory(), file);
    if (!inPlant.isEmpty() && QFileInfo::exists(inPlant))
        return inPlant;
    if (QFileInfo::exists(inProgram))
        return inProgram;
    return inPlant.isEmpty() ? inProgram : inPlant;
}

bool CAppSettings::ShowErrorHelp(QObject* window, unsigned contextId) const
{
    return ShowHelpOrSayWhy(window, helpFilePath(), contextId);
}

} // namespace nb
