/*
 * Tests CAppSettings. It answers paths and values from a plant file and from the product's
 * registry key, and falls back to defaults where neither has them. The plant file is ini text with
 * CRLF lines and backslash paths. Plant files are written into a folder whose name holds blanks
 * and shell characters, so quoting or splitting slips show. The expected results show how paths
 * are resolved. Relative paths resolve against the plant's folder or the program folder.
 * Backslashes become slashes and drive letters are dropped. Names that exist are taken in their
 * spelling on disk. The tests also cover which language libraries may load, how tool commands
 * expand and split, and error help.
 */
#include "AppSettings.h"

#include "HelpService.h"
#include "MessageService.h"
#include "ModulePath.h"
#include "PlantPath.h"
#include "ScopedEnvironment.h"
#include "RegistryTestFolder.h"
#include "RecordingMessageService.h"
#include "RecordingHelpService.h"
#include "WriterRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace nb;
using nb::test::RegistryTestFolder;

namespace {

// Product key under which the registry values live; the Environment and Languages subkeys below
// hang from it.
const QString kProduct = QStringLiteral("Software\\Firm\\Suite");

class AppSettingsTest : public ::testing::Test {
protected:
    // A plant file in a folder whose name has blanks and shell characters in it.
    QString writePlant(const QByteArray& text, const QString& name = QStringLiteral("Anlage.cfg"))
    {
        // writePlant creates the folder on demand. It turns each \n into \r\n, so the reader must
        // cope with lines as Windows writes them.
        const QString folder = m_dir.filePath("Werk 1 $(x) & 'y'");
        QDir().mkpath(folder);
        const QString path = folder + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray crlf = text;
        crlf.replace("\n", "\r\n");
        f.write(crlf);
        return path;
    }
    // Ends in a slash so expected paths can be appended directly.
    QString plantFolder() const { return m_dir.filePath("Werk 1 $(x) & 'y'") + "/"; }

    RegistryTestFolder m_registry;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AppSettingsTest, DefaultsOfEveryGetter)
{
    CAppSettings s(kProduct);
    // A plant with none of the values asked for, so every getter falls back to its default.
    s.SetIniFile(writePlant("[global]\nCaption=x\n"));
    const QString plant = plantFolder();
    const QString program = CConfig::GetModuleDirectory();
    // Plant-relative defaults lie in the plant's folder, DL/ and cfgcheck.log in the program
    // folder. Language and standard-value folders default to "/".
    const std::pair<QString, QString> texts[] = {
        {s.GetAlarmPath(), plant + "ALARMS/"},
        {s.GetDataLoggingPath(), program + "DL/"},
        {s.GetLanguagePath(), "/"},
        {s.GetStdValuesPath(), "/"},
        {s.GetPrintLogoFile(), plant + "prnLOGO.BMP"},
        {s.GetPrintCaption(), ""},
        {s.GetErrorHelpFile(), "Error.hlp"},
        {s.GetEventMemoryFile(), plant + "EvMem.dat"},
        {s.GetOptionsFile(), ""},
        {s.GetStsLogFile(), plant + "STS.log"},
        {s.GetLanguage(), ""},
        {s.GetLanguageLibraryPath(), ""},
        {s.GetCfgSyntaxCheckFile(), program + "cfgcheck.log"},
        {s.GetToolName(0), ""},
        {s.GetToolCommand(0), ""},
    };
    for (const auto& [got, expected] : texts)
        EXPECT_EQ(got, expected);
    // Defaults of the print logo's position and size.
    const std::pair<double, double> doubles[] = {
        {s.GetLogoX(), 0.2}, {s.GetLogoY(), 0.1}, {s.GetLogoCX(), 3.21}, {s.GetLogoCY(), 0.9}};
    for (const auto& [got, expected] : doubles)
        EXPECT_DOUBLE_EQ(got, expected);
    EXPECT_EQ(s.GetCommRMC(), 1);
    EXPECT_EQ(s.GetCommVisual(), 1);
    EXPECT_EQ(s.GetCfgSyntaxCheck(), 1);
    EXPECT_EQ(s.GetToolCount(), 0);
    EXPECT_EQ(s.GetLanguageNumber(), 0);
    EXPECT_FALSE(s.GetToolPausesComm(0));
    EXPECT_TRUE(s.GetLanguages().empty());
    EXPECT_EQ(s.GetVisValuesStartID(), 900);
    EXPECT_EQ(s.GetVisValuesCount(), 69);
    EXPECT_EQ(s.GetIDControl(), 503);
    EXPECT_EQ(s.GetDataBufferSize(), 1000);
    EXPECT_EQ(s.GetComIdleSleep(), 100);
}

TEST_F(AppSettingsTest, ValuesOfThePlantAndTheProductKey)
{
    QDir().mkpath(m_dir.filePath("Werk 1 $(x) & 'y'/Daten"));
    // Created as "optionen.OPT" while the plant writes "Optionen.opt", so the spelling on disk is
    // what GetOptionsFile returns.
    QFile(m_dir.filePath("Werk 1 $(x) & 'y'/Daten/optionen.OPT")).open(QIODevice::WriteOnly);
    CAppSettings s(kProduct);
    // The "[]" section with an empty name holds the print logo and caption values. LogoCY=abc does
    // not parse and yields 0.0 rather than the 0.9 default.
    s.SetIniFile(writePlant("[]\nlogo=bilder\\logo.bmp\nprncap=Anlage Nord\nLogoX=1.5\nLogoCY=abc\n"
                            "[global]\nErrorHelpfile=Fehler.hlp\nCommRMC=2\nCommVisual=0\nEventMemoryFile=ev\\mem.dat\n"
                            "[Options]\nFile=daten\\Optionen.opt\n"
                            "[Trigger]\nLogFile=sts\\prot.log\n"));
    const QString plant = plantFolder();
    EXPECT_EQ(s.GetPrintLogoFile(), plant + "bilder/logo.bmp");
    EXPECT_EQ(s.GetPrintCaption(), QString("Anlage Nord"));
    EXPECT_DOUBLE_EQ(s.GetLogoX(), 1.5);
    EXPECT_DOUBLE_EQ(s.GetLogoCY(), 0.0);
    EXPECT_EQ(s.GetErrorHelpFile(), QString("Fehler.hlp"));
    EXPECT_EQ(s.GetCommRMC(), 2);
    EXPECT_EQ(s.GetCommVisual(), 0);
    EXPECT_EQ(s.GetEventMemoryFile(), plant + "ev/mem.dat");
    EXPECT_EQ(s.GetOptionsFile(), plant + "Daten/optionen.OPT"); // the file as it exists
    EXPECT_EQ(s.GetStsLogFile(), plant + "sts/prot.log");

    // These values come from the product's registry key. A relative check file resolves against
    // the program folder.
    s.SetRegInt("CfgSyntaxCheck", 2);
    s.SetRegString("CfgSyntaxCheckFile", "logs\\check.log");
    EXPECT_EQ(s.GetCfgSyntaxCheck(), 2);
    EXPECT_EQ(s.GetCfgSyntaxCheckFile(), CConfig::GetModuleDirectory() + "logs/check.log");

    // An empty File= gives an empty options file, not the plant's folder.
    s.SetIniFile(writePlant("[Options]\nFile=\n", "leer.cfg"));
    EXPECT_EQ(s.GetOptionsFile(), QString());
    // A closed plant leaves the values without a folder.
    s.SetIniFile(QString());
    // With no plant set there is no folder to put before the default name.
    EXPECT_EQ(s.GetEventMemoryFile(), QString("EvMem.dat"));
}

TEST_F(AppSettingsTest, CachedIdsKeepTheirValueWhenAPlantLacksThem)
{
    CAppSettings s(kProduct);
    s.SetIniFile(writePlant("[Config]\nDataBufferSize=2000\nVisValuesStartID=1200\nIDControl=70000\n"
                            "[global]\nComIdleSleep=50\nVisValuesCount=5\n",
                            "a.cfg"));
    // ReloadConfigIds caches the ids. A later plant that lacks a value keeps the cached one, as
    // the second plant shows.
    s.ReloadConfigIds();
    EXPECT_EQ(s.GetDataBufferSize(), 2000);
    EXPECT_EQ(s.GetVisValuesStartID(), 1200);
    // The VisValuesCount under [global] is ignored, so the default 69 stays.
    EXPECT_EQ(s.GetVisValuesCount(), 69); // read from [Config] only
    // 70000 - 65536 = 4464: only the low 16 bits are kept.
    EXPECT_EQ(s.GetIDControl(), 4464);    // the low 16 bits of 70000
    EXPECT_EQ(s.GetComIdleSleep(), 50);

    s.SetIniFile(writePlant("[Config]\nVisValuesCount=80\n", "b.cfg"));
    s.ReloadConfigIds();
    EXPECT_EQ(s.GetDataBufferSize(), 2000);
    EXPECT_EQ(s.GetVisValuesStartID(), 1200);
    EXPECT_EQ(s.GetVisValuesCount(), 80);
    EXPECT_EQ(s.GetIDControl(), 4464);
    EXPECT_EQ(s.GetComIdleSleep(), 50);

    s.SetIniFile(writePlant("[Config]\nDataBufferSize=70000\n", "c.cfg"));
    s.ReloadConfigIds();
    // DataBufferSize is cut to 16 bits the same way.
    EXPECT_EQ(s.GetDataBufferSize(), 4464);
}

TEST_F(AppSettingsTest, AlarmFolder)
{
    // Made in lower case so the relative "Alarme" case finds the existing spelling.
    QDir().mkpath(m_dir.filePath("Werk 1 $(x) & 'y'/alarme"));
    CAppSettings s(kProduct);
    const QString plant = plantFolder();
    struct Case {
        QByteArray line;
        QString expected;
    } cases[] = {
        {"Alarms=D:\\Alarme", "/Alarme/"},
        {"Alarms=D:\\Alarme\\", "/Alarme/"},
        {"Alarms=/var/lib/alarme", "/var/lib/alarme/"},
        {"Alarms=Alarme", plant + "alarme/"}, // the folder as it exists
        {"Alarms=Neu\\Alarme", plant + "Neu/Alarme/"},
        {"", plant + "ALARMS/"},
        {"Alarms=", plant},
        {"Alarms=\\\\server\\share\\Alarme", plant + "server/share/Alarme/"},
    };
    for (const Case& c : cases) {
        s.SetIniFile(writePlant("[global]\n" + c.line + "\n"));
        EXPECT_EQ(s.GetAlarmPath(), c.expected) << c.line.constData();
    }
}

// A plant of another owner names its alarm folder outside its own: used where she may write too
// (her folder on another disk, reached from anywhere), otherwise the alarms go to the plant's
// folder of the user's data folder and nothing is made in the folder named. The running user's
// own plant keeps the folder it names.
TEST_F(AppSettingsTest, AnAlarmFolderOutsideThePlantOnlyWhereItsOwnerMayWrite)
{
    // The plant's other owner. Cases that give her the plant need chown and therefore run only as
    // root.
    constexpr uid_t kOwner = 65534;
    const bool root = ::geteuid() == 0;
    QTemporaryDir data;
    // Redirects the user's data folder, so fallback alarm folders land in a temporary folder that
    // the test can predict.
    nb::test::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", data.path());
    // The test's folder is its own alone: the plant's owner needs a way through it.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    const QString rootOnly = m_dir.filePath("geschuetzt");
    const QString hers = m_dir.filePath("gross");
    QDir().mkpath(rootOnly);
    QDir().mkpath(hers);
    // Owned by the running user and closed to writing by others, so kOwner may not write there.
    ASSERT_EQ(::chmod(QFile::encodeName(rootOnly).constData(), 0755), 0);
    const struct Case {
        const char* what;
        bool othersPlant; // the plant file belongs to kOwner (needs root)
        QByteArray line;
        QString folder; // where the alarms go; empty: the user's data folder
    } cases[] = {
        {"her plant, her folder elsewhere", true, "Alarms=" + hers.toUtf8(), hers + "/"},
        {"her plant, her folder by ..", true, "Alarms=..\\gross\\", plantFolder() + "../gross/"},
        {"her plant, root's folder", true, "Alarms=" + rootOnly.toUtf8() + "/neu", QString()},
        {"her plant, root's folder by ..", true, "Alarms=..\\geschuetzt", QString()},
        {"her plant, /etc", true, "Alarms=/etc/", QString()},
        {"her plant, its own folder", true, "Alarms=Alarme", plantFolder() + "Alarme/"},
        {"the running user's plant, a folder of hers", false, "Alarms=" + rootOnly.toUtf8(), rootOnly + "/"},
        {"the running user's plant, /etc", false, "Alarms=/etc/", "/etc/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.othersPlant && !root)
            continue;
        CAppSettings s(kProduct);
        const QString plant = writePlant("[global]\n" + c.line + "\n");
        if (c.othersPlant) {
            // Hands her folder, the plant folder and the plant file to kOwner, which makes the
            // plant hers.
            for (const QString& path : {hers, plantFolder(), plant})
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOwner, kOwner), 0);
        }
        s.SetIniFile(plant);
        // The fallback is the plant's subfolder of the user's data folder, under norvi, with
        // ALARMS/ appended.
        const QString folder = c.folder.isEmpty()
            ? data.path() + "/norvi/" + PlantPath::userSubfolder(plant) + "ALARMS/"
            : c.folder;
        EXPECT_EQ(s.GetAlarmPath(), folder);
        // In no case is anything created inside the folder that was refused.
        EXPECT_EQ(QDir(rootOnly).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // The plant file is removed and its folder given back to the running user, so each case
        // starts from the same state.
        QFile::remove(plant);
        ASSERT_EQ(::chown(QFile::encodeName(plantFolder()).constData(), ::geteuid(), ::getegid()), 0);
    }
}

TEST_F(AppSettingsTest, EnvironmentFolders)
{
    CAppSettings s(kProduct);
    // The lower-case "dl_path" in the user layer still answers DL_PATH. "E:\Data\\" loses its
    // drive and its doubled separator and becomes "/Data/".
    RegistryTestFolder::seed(RegLayer::User, kProduct + "\\Environment", RegValue::fromString("dl_path", "E:\\Data\\\\"));
    RegistryTestFolder::seed(RegLayer::System, kProduct + "\\Environment", RegValue::fromString("STD_PATH", "/srv/std//"));
    RegistryTestFolder::seed(RegLayer::System, kProduct + "\\Environment", RegValue::fromString("LNG_PATH", "lang"));
    EXPECT_EQ(s.GetDataLoggingPath(), QString("/Data/"));
    EXPECT_EQ(s.GetStdValuesPath(), QString("/srv/std/"));
    // A relative LNG_PATH stays relative; only a slash is appended.
    EXPECT_EQ(s.GetLanguagePath(), QString("lang/"));
    // When a name is missing, its default "x\y" is converted the same way.
    EXPECT_EQ(s.GetEnvironmentPath("OTHER", "x\\y"), QString("x/y/"));
    EXPECT_EQ(s.GetEnvironmentPath("DL_PATH", ""), QString("/Data/"));
}

TEST_F(AppSettingsTest, LanguageLibraryFromTheSystemLayer)
{
    CAppSettings s(kProduct);
    const QString program = CConfig::GetModuleDirectory();
    // An entry is a library path and an optional language number after a comma: "lang\de.dll,7"
    // gives the file lang/de.dll in the program folder and the number 7.
    RegistryTestFolder::seed(RegLayer::System, kProduct + "\\Languages", RegValue::fromString("Deutsch", "lang\\de.dll,7"));
    RegistryTestFolder::seed(RegLayer::System, kProduct + "\\Languages", RegValue::fromString("English", "lang\\en.dll"));
    // An entry in the user layer is neither listed by GetLanguages nor used to find the library.
    RegistryTestFolder::seed(RegLayer::User, kProduct + "\\Languages", RegValue::fromString("Evil", "/tmp/evil.so,1"));
    EXPECT_TRUE(s.SetLanguage("Deutsch"));
    // SetLanguage stores the chosen name as "Language" in the user layer.
    EXPECT_TRUE(RegistryTestFolder::file(RegLayer::User).contains("\"Language\"=\"Deutsch\""));
    EXPECT_EQ(s.GetLanguage(), QString("Deutsch"));
    EXPECT_EQ(s.GetLanguageLibraryPath(), program + "lang/de.dll");
    EXPECT_EQ(s.GetLanguageNumber(), 7);
    const auto languages = s.GetLanguages();
    EXPECT_EQ(languages, (std::map<QString, QString>{{"Deutsch", "lang\\de.dll,7"}, {"English", "lang\\en.dll"}}));

    s.SetLanguage("English");
    EXPECT_EQ(s.GetLanguageNumber(), 0);
    s.SetLanguage("Evil");
    // "Evil" has no entry in the system layer, which leaves the bare program folder and number 0.
    EXPECT_EQ(s.GetLanguageLibraryPath(), program); // no entry: the bare program folder
    EXPECT_EQ(s.GetLanguageNumber(), 0);
    s.SetLanguage("");
    // No language chosen gives no library path at all.
    EXPECT_EQ(s.GetLanguageLibraryPath(), QString());
}

// A relative data-logging folder lies in the program's folder, made there when it is missing,
// whatever the current folder holds.
TEST_F(AppSettingsTest, ARelativeDataLoggingFolderLiesInTheProgramsFolder)
{
    QTemporaryDir programDir;
    QTemporaryDir started;
    QTemporaryDir elsewhere;
    const ModulePath::ScopedModuleDirectory scopedProgram(programDir.path());
    const QString program = CConfig::GetModuleDirectory();
    // Links named DL and Aufz in the current folder lead elsewhere. The relative folders must not
    // resolve through them.
    for (const char* name : {"DL", "Aufz"})
        ASSERT_TRUE(QFile::link(elsewhere.path(), started.filePath(QLatin1String(name))));
    const nb::test::ScopedCurrentFolder inStarted(started.path());
    ASSERT_TRUE(inStarted.changed());

    CAppSettings s(kProduct);
    EXPECT_EQ(s.GetNamedDataLoggingPath(), program + "DL/");
    EXPECT_EQ(s.GetDataLoggingPath(), program + "DL/");
    // Made as a real folder in the program folder, not as a link.
    EXPECT_TRUE(QFileInfo(program + "DL").isDir());
    EXPECT_FALSE(QFileInfo(program + "DL").isSymLink());
    // A relative DL_PATH resolves against the program folder in the same way.
    s.RegistryKey().SetString(QStringLiteral("Environment"), QStringLiteral("DL_PATH"), QStringLiteral("Aufz\\"));
    EXPECT_EQ(s.GetDataLoggingPath(), program + "Aufz/");
    EXPECT_TRUE(QFileInfo(program + "Aufz").isDir());
    // Nothing was written through the links.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // Removes the Environment subkey so the value does not outlast the test.
    s.RegistryKey().DeleteSubkey(QStringLiteral("Environment"));
}

// The one rule of the program and the drivers: a library anywhere inside the program folder is
// loaded (one that is missing there is left to the version check), nothing outside it, also not
// through ".." or a link.
TEST_F(AppSettingsTest, OnlyALanguageLibraryInsideTheProgramFolderIsLoaded)
{
    // A program folder of the test's own: nothing is written beside the test program.
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    const ModulePath::ScopedModuleDirectory scopedProgram(programDir.path());
    CAppSettings s(kProduct);
    const QString program = CConfig::GetModuleDirectory();
    // The module folder is the absolute path of the temporary program folder, ending in a slash.
    ASSERT_EQ(program, QFileInfo(programDir.path()).absoluteFilePath() + u'/');
    const QString below = QStringLiteral("lang");
    ASSERT_TRUE(QDir(program).mkpath(below));
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("de.so"));
    for (const QString& file : {program + below + QStringLiteral("/de.so"), outside}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString link = QStringLiteral("link.so");
    // A link inside the program folder that leads to a library outside it.
    ASSERT_TRUE(QFile::link(outside, program + link));

    const struct {
        QString entry;
        QString loaded; // empty: refused
    } cases[] = {
        {below + QStringLiteral("\\de.so,7"), program + below + QStringLiteral("/de.so")},
        {QStringLiteral("lang\\de.dll,7"), program + QStringLiteral("lang/de.dll")},
        {program + below + QStringLiteral("/de.so"), program + below + QStringLiteral("/de.so")},
        {QStringLiteral(""), program},
        {outside + QStringLiteral(",1"), QString()},
        {below + QStringLiteral("\\..\\..\\de.so"), QString()},
        {link, QString()},
    };
    // Records message boxes, so the test can show that a refusal opens none and is reported
    // through its text instead.
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    ASSERT_TRUE(s.SetLanguage(QStringLiteral("Deutsch")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        RegistryTestFolder::seed(RegLayer::System, kProduct + "\\Languages", RegValue::fromString("Deutsch", c.entry));
        QString refused;
        EXPECT_EQ(s.GetLanguageLibraryToLoad(&refused), c.loaded);
        // A refusal text is set exactly when nothing is loaded. It names the program folder with
        // native separators.
        EXPECT_EQ(refused.isEmpty(), !c.loaded.isEmpty()) << refused.toStdString();
        if (c.loaded.isEmpty()) {
            EXPECT_TRUE(refused.startsWith(QStringLiteral("Die Sprachbibliothek "))) << refused.toStdString();
            EXPECT_TRUE(refused.contains(QDir::toNativeSeparators(program))) << refused.toStdString();
        }
    }
    EXPECT_TRUE(boxes.boxes().empty());
    // With no language chosen, nothing is loaded and nothing is refused.
    s.SetLanguage(QString());
    QString refused;
    EXPECT_EQ(s.GetLanguageLibraryToLoad(&refused), QString());
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(AppSettingsTest, ExternalTools)
{
    CAppSettings s(kProduct);
    // Each tool is "name;command;pauses". Tool0 shows that %cfg_path% is matched in any case and
    // becomes the plant folder. Tool1 has no pauses field and pauses. Tool2 has only a name, so
    // its command is empty and it does not pause. Tool4 loses %UNKNOWN%, the "%%" and the
    // unterminated "%open", and Tool5 its trailing "%".
    s.SetIniFile(writePlant("[External Tools]\n"
                            "ToolCount=6\n"
                            "Tool0=Edit;notepad %cfg_path%plant.txt;1\n"
                            "Tool1=View;viewer.exe\n"
                            "Tool2=Nothing\n"
                            "Tool3=Off;kate \"%CFG_PATH%my notes.txt\" -n;0\n"
                            "Tool4=Odd;a %UNKNOWN%b %% c %open\n"
                            "Tool5=End;x 100%\n"));
    const QString plant = plantFolder();
    EXPECT_EQ(s.GetToolCount(), 6);
    struct Case {
        unsigned n;
        const char* name;
        QString command;
        bool pauses;
    } cases[] = {
        {0, "Edit", "notepad " + plant + "plant.txt", true},
        {1, "View", "viewer.exe", true},
        {2, "Nothing", "", false},
        {3, "Off", "kate \"" + plant + "my notes.txt\" -n", false},
        {4, "Odd", "a b  c ", true},
        {5, "End", "x 100", true},
        {9, "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.GetToolName(c.n), QString(c.name)) << c.n;
        EXPECT_EQ(s.GetToolCommand(c.n), c.command) << c.n;
        EXPECT_EQ(s.GetToolPausesComm(c.n), c.pauses) << c.n;
    }

    // What runs: a folder with blanks and shell characters stays inside its one argument.
    QString program;
    QStringList args;
    // Tool0 leaves %cfg_path% unquoted, yet the plant folder with its blanks and shell characters
    // comes back as a single argument.
    ASSERT_TRUE(s.GetToolProgram(0, program, args));
    EXPECT_EQ(program, QString("notepad"));
    EXPECT_EQ(args, QStringList{plant + "plant.txt"});
    ASSERT_TRUE(s.GetToolProgram(3, program, args));
    EXPECT_EQ(program, QString("kate"));
    EXPECT_EQ(args, (QStringList{plant + "my notes.txt", "-n"}));
    // An empty command gives false and clears the program.
    EXPECT_FALSE(s.GetToolProgram(2, program, args));
    EXPECT_TRUE(program.isEmpty());
}

TEST_F(AppSettingsTest, CommandLinesSplitLikeWindowsPrograms)
{
    CAppSettings s(kProduct);
    // Windows splitting rules: "a b" is one argument, a backslash before a letter stays, \" is a
    // quote, "" is an empty argument, and "" inside quotes is one quote. %APP_PATH% is the program
    // folder; %LNG% is the chosen language.
    s.SetIniFile(writePlant("[External Tools]\n"
                            "Tool0=A;%APP_PATH%tools\\edit.exe \"a b\" c\\d \"e\\\"f\" \"\" \"g\"\"h\";0\n"
                            "Tool1=B;\"C:\\Program Files\\x.exe\" %LNG%\n"));
    s.SetLanguage("Deutsch");
    QString program;
    QStringList args;
    ASSERT_TRUE(s.GetToolProgram(0, program, args));
    EXPECT_EQ(program, CConfig::GetModuleDirectory() + "tools/edit.exe");
    EXPECT_EQ(args, (QStringList{"a b", "c\\d", "e\"f", "", "g\"h"}));
    ASSERT_TRUE(s.GetToolProgram(1, program, args));
    // The quoted Windows path loses its drive letter and keeps its blank.
    EXPECT_EQ(program, QString("/Program Files/x.exe"));
    EXPECT_EQ(args, QStringList{"Deutsch"});
}

TEST_F(AppSettingsTest, SerialLineVariable)
{
    CAppSettings s(kProduct);
    // The port comes from the registry under "Vostrel". %COM% becomes "COM<port>,baud,parity,data
    // bits,stop bits".
    s.SetRegInt("Port", 2, "Vostrel");
    struct Case {
        QByteArray rs232;
        const char* expected;
    } cases[] = {
        {"Baud=19200\nParity=0\nDataBits=8\nStopBits=0\n", "COM2,19200,N,8,1"},
        {"", "COM2,9600,O,8,1"},
        {"Parity=2\nStopBits=1\nDataBits=7\n", "COM2,9600,E,7,1.5"},
        {"Parity=4\nStopBits=2\n", "COM2,9600,S,8,2"},
        {"Parity=9\nStopBits=3\n", "COM2,9600,,8,"},
    };
    for (const Case& c : cases) {
        s.SetIniFile(writePlant("[RS232]\n" + c.rs232 + "[External Tools]\nTool0=Term;term %COM%;1\n"));
        EXPECT_EQ(s.GetToolCommand(0), "term " + QString(c.expected)) << c.rs232.constData();
    }
}

TEST_F(AppSettingsTest, ErrorHelpThroughTheHelpService)
{
    RecordingHelpService help;
    ScopedHelpService helpScope(&help);
    RecordingMessageService boxes;
    ScopedMessageService boxScope(&boxes);
    // The process id in the name keeps the file beside the program apart from any other run's.
    const QString name = QStringLiteral("AppSettingsTest_%1.hlp").arg(QCoreApplication::applicationPid());
    const QString besideProgram = CConfig::GetModuleDirectory() + name;
    QFile(besideProgram).open(QIODevice::WriteOnly);
    CAppSettings s(kProduct);
    // The plant names the file in upper case, while the files on disk are in its own case.
    s.SetIniFile(writePlant("[global]\nErrorHelpfile=" + name.toUpper().toLatin1() + "\n"));

    // Beside the plant file first, else beside the program; names matched without regard to case.
    EXPECT_TRUE(s.ShowErrorHelp(nullptr, 17));
    QFile(plantFolder() + name).open(QIODevice::WriteOnly);
    QObject window;
    // Now one lies beside the plant as well, and it comes first.
    EXPECT_TRUE(s.ShowErrorHelp(&window, 18));
    QFile::remove(besideProgram);
    ASSERT_EQ(help.requests().size(), 2u);
    EXPECT_EQ(help.requests()[0].helpFile, besideProgram);
    EXPECT_EQ(help.requests()[0].contextId, 17u);
    EXPECT_EQ(help.requests()[1].helpFile, plantFolder() + name);
    EXPECT_EQ(help.requests()[1].owner, &window);
    EXPECT_TRUE(boxes.boxes().empty());

    // A help that cannot be shown says which file and why.
    help.setResult(false, ENOENT);
    EXPECT_FALSE(s.ShowErrorHelp(&window, 19));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Die Hilfe konnte nicht aufgerufen werden.\n\n" + plantFolder() + name
                                         + ": Die Datei oder der Ordner existiert nicht.");
    EXPECT_EQ(boxes.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
}
