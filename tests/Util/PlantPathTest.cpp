// File names a plant file gives for files the program writes: only inside the plant's folder, and
// in the plant's own folder of the user's data folder where the plant's folder cannot be written.
#include "AppSettings.h"
#include "PlantPath.h"

#include "RegistryTestFolder.h"
#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace nb;
using nb::test::RegistryTestFolder;

namespace {

// A plant folder "werk/" beside a folder of someone else's, "victim/", and the user's data
// folder, all in one temporary folder.
struct Folders {
    Folders()
    {
        QDir().mkpath(plant());
        QDir().mkpath(victim());
        write(victim() + "wichtig.txt", "Wichtige Notizen\n");
    }
    QString plant() const { return root.path() + "/werk/"; }
    QString victim() const { return root.path() + "/victim/"; }
    QString data() const { return root.path() + "/data"; }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }
    QString plantFile(const QByteArray& text) const
    {
        const QString path = plant() + "Anlage.cfg";
        write(path, text);
        return path;
    }

    QTemporaryDir root;
    nb::test::ScopedEnvironmentVariable m_data{"XDG_DATA_HOME", data()};
};

} // namespace

TEST(PlantPathTest, ANameStaysInsideThePlantFolder)
{
    Folders f;
    QDir().mkpath(f.plant() + "Protokolle");
    f.write(f.plant() + "Protokolle/STS.log", "x");
    ASSERT_TRUE(QFile::link(f.victim(), f.plant() + "aussen"));
    ASSERT_TRUE(QFile::link(f.victim() + "wichtig.txt", f.plant() + "link.log"));
    ASSERT_TRUE(QFile::link(f.plant() + "Protokolle/STS.log", f.plant() + "innen.log"));
    ASSERT_TRUE(QFile::link(f.victim() + "neu.txt", f.plant() + "nirgends.log"));
    const struct Case {
        const char* value;
        const char* inside; // below the plant folder; nullptr: refused
    } cases[] = {
        {"STS.log", "STS.log"},
        {"protokolle\\sts.LOG", "Protokolle/STS.log"}, // Windows names, matched as they exist
        {"neu/STS.log", "neu/STS.log"},                // the writer makes the folder
        {".\\STS.log", "STS.log"},
        {"innen.log", "innen.log"}, // a link that stays inside
        {"../../victim/wichtig.txt", nullptr},
        {"..\\victim\\wichtig.txt", nullptr},
        {"Protokolle/../../victim/wichtig.txt", nullptr},
        {"/etc/passwd", nullptr},
        {"\\victim\\wichtig.txt", nullptr},
        {"C:\\victim\\wichtig.txt", nullptr},
        {"c:STS.log", nullptr},
        {"aussen/wichtig.txt", nullptr}, // a folder link out of the plant
        {"aussen/neu.txt", nullptr},
        {"link.log", nullptr},     // a file link out of the plant
        {"nirgends.log", nullptr}, // a link to nothing yet
        {"", nullptr},
        {".", nullptr},
        {"./", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString got = PlantPath::inside(f.plant(), QString::fromLatin1(c.value));
        EXPECT_EQ(got, c.inside ? f.plant() + c.inside : QString());
    }
    EXPECT_EQ(PlantPath::inside(QString(), QStringLiteral("STS.log")), QString());
}

// [Trigger] LogFile names the protocol; one that leads out of the plant's folder names none.
// [global] EventMemoryFile gives way to the store's default name beside the plant file.
TEST(PlantPathTest, ThePlantsProtocolAndEventStoreStayInItsFolder)
{
    RegistryTestFolder registry;
    Folders f;
    CAppSettings s(QStringLiteral("Software\\Firm\\Suite"));
    s.SetIniFile(f.plantFile("[Trigger]\r\nLogFile=../../victim/wichtig.txt\r\n"
                             "[global]\r\nEventMemoryFile=..\\victim\\wichtig.txt\r\n"));
    EXPECT_EQ(s.GetStsLogFile(), QString());
    EXPECT_EQ(s.GetEventMemoryFile(), f.plant() + "EvMem.dat");

    s.SetIniFile(f.plantFile("[Trigger]\r\nLogFile=Protokoll.log\r\n[global]\r\nEventMemoryFile=Ereignisse.dat\r\n"));
    EXPECT_EQ(s.GetStsLogFile(), f.plant() + "Protokoll.log");
    EXPECT_EQ(s.GetEventMemoryFile(), f.plant() + "Ereignisse.dat");
    // Nothing was made in the user's data folder.
    EXPECT_FALSE(QFileInfo::exists(f.data() + "/norvi/plants"));
}

// Where the protocol cannot be written beside the plant file, it goes to the plant's own folder
// of the user's data folder; two plants of the same name do not share one.
TEST(PlantPathTest, AProtocolThatCannotBeWrittenBesideThePlantGoesToTheUsersDataFolder)
{
    RegistryTestFolder registry;
    const bool root = ::geteuid() == 0;
    const struct Case {
        const char* what;
        const char* logFile;
        std::function<void(const Folders&)> arrange;
        bool elsewhere;
    } cases[] = {
        {"a writable plant folder", "STS.log", [](const Folders&) {}, false},
        // A folder below a regular file can be written by nobody, root included.
        {"a subfolder that is a regular file", "logs/STS.log",
         [](const Folders& f) { Folders::write(f.plant() + "logs", "x"); }, true},
        {"a read-only plant folder", "STS.log",
         [](const Folders& f) {
             QFile::setPermissions(f.plant(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther);
         },
         !root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        CAppSettings s(QStringLiteral("Software\\Firm\\Suite"));
        s.SetIniFile(f.plantFile(QByteArray("[Trigger]\r\nLogFile=") + c.logFile + "\r\n"));
        c.arrange(f);
        const QString path = s.GetStsLogFile();
        const QString subfolder = PlantPath::userSubfolder(s.GetIniFile());
        EXPECT_TRUE(subfolder.startsWith(QStringLiteral("plants/Anlage-"))) << subfolder.toStdString();
        EXPECT_EQ(path, c.elsewhere ? f.data() + "/norvi/" + subfolder + c.logFile : f.plant() + c.logFile);
        EXPECT_EQ(PlantPath::isElsewhere(s.GetIniFile(), path), c.elsewhere);
        if (c.elsewhere) {
            EXPECT_TRUE(QFileInfo(QFileInfo(path).absolutePath()).isDir());
        }
        QFile::setPermissions(f.plant(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    EXPECT_NE(PlantPath::userSubfolder(QStringLiteral("/a/Demo.cfg")), PlantPath::userSubfolder(QStringLiteral("/b/Demo.cfg")));
}

// Alarm files beside the plant go with the protocol where the plant's folder cannot be written; an
// alarm folder the plant file gives as an absolute path stays as it is.
TEST(PlantPathTest, AlarmFilesThatCannotBeWrittenBesideThePlantGoToTheUsersDataFolder)
{
    RegistryTestFolder registry;
    Folders f;
    CAppSettings s(QStringLiteral("Software\\Firm\\Suite"));
    s.SetIniFile(f.plantFile("[global]\r\nAlarms=logs\\Alarme\r\n"));
    EXPECT_EQ(s.GetAlarmPath(), f.plant() + "logs/Alarme/");
    Folders::write(f.plant() + "logs", "x");
    EXPECT_EQ(s.GetAlarmPath(), f.data() + "/norvi/" + PlantPath::userSubfolder(s.GetIniFile()) + "logs/Alarme/");
    EXPECT_TRUE(QFileInfo(s.GetAlarmPath()).isDir());
    s.SetIniFile(f.plantFile(("[global]\r\nAlarms=" + f.plant() + "logs/Alarme\r\n").toUtf8()));
    EXPECT_EQ(s.GetAlarmPath(), f.plant() + "logs/Alarme/");
}

// Recordings (the data-logging folder) never go to a folder the user cannot write.
TEST(PlantPathTest, RecordingsGoToTheUsersDataFolderWhereTheirFolderCannotBeWritten)
{
    RegistryTestFolder registry;
    Folders f;
    CAppSettings s(QStringLiteral("Software\\Firm\\Suite"));
    s.SetIniFile(f.plantFile("[global]\r\n"));
    s.RegistryKey().SetString(QStringLiteral("Environment"), QStringLiteral("DL_PATH"), f.plant() + "DL");
    EXPECT_EQ(s.GetDataLoggingPath(), f.plant() + "DL/");
    Folders::write(f.plant() + "logs", "x");
    s.RegistryKey().SetString(QStringLiteral("Environment"), QStringLiteral("DL_PATH"), f.plant() + "logs/DL");
    EXPECT_EQ(s.GetDataLoggingPath(), f.data() + "/norvi/DL/");
    EXPECT_TRUE(QFileInfo(f.data() + "/norvi/DL").isDir());
}

// The event store: its name inside the plant's folder, else the default there, else none at all
// (never a file out of the folder, not even through the default's own name); one still to be made
// goes where the protocol goes when the plant's folder cannot be written, one that exists beside
// the plant stays there even when it may only be read.
TEST(PlantPathTest, TheEventStoreStaysInThePlantFolderOrGoesWhereRecordingsGo)
{
    RegistryTestFolder registry;
    const bool root = ::geteuid() == 0;
    const auto readOnlyPlant = [](const Folders& f) {
        QFile::setPermissions(f.plant(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                             | QFileDevice::ExeOther);
    };
    enum Where { Plant, UserData, Nowhere };
    const struct Case {
        const char* what;
        const char* global; // the [global] section's lines
        std::function<void(const Folders&)> arrange;
        Where where;
        const char* name; // below the folder where it goes
    } cases[] = {
        {"a writable plant folder", "", [](const Folders&) {}, Plant, "EvMem.dat"},
        {"a subfolder that is a regular file", "EventMemoryFile=ev\\EvMem.dat\r\n",
         [](const Folders& f) { Folders::write(f.plant() + "ev", "x"); }, UserData, "ev/EvMem.dat"},
        {"a read-only plant folder", "", readOnlyPlant, root ? Plant : UserData, "EvMem.dat"},
        {"a store there that may only be read", "",
         [&](const Folders& f) {
             Folders::write(f.plant() + "EvMem.dat", "");
             readOnlyPlant(f);
         },
         Plant, "EvMem.dat"},
        {"the default a link out of the folder", "",
         [](const Folders& f) { ASSERT_TRUE(QFile::link(f.victim() + "wichtig.txt", f.plant() + "EvMem.dat")); }, Nowhere, ""},
        {"a name out and the default a link out", "EventMemoryFile=..\\victim\\wichtig.txt\r\n",
         [](const Folders& f) { ASSERT_TRUE(QFile::link(f.victim() + "wichtig.txt", f.plant() + "EvMem.dat")); }, Nowhere, ""},
        {"the default a link that stays inside", "",
         [](const Folders& f) {
             Folders::write(f.plant() + "daten/ev.dat", "");
             ASSERT_TRUE(QFile::link(f.plant() + "daten/ev.dat", f.plant() + "EvMem.dat"));
         },
         Plant, "daten/ev.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        CAppSettings s(QStringLiteral("Software\\Firm\\Suite"));
        s.SetIniFile(f.plantFile(QByteArray("[global]\r\n") + c.global));
        c.arrange(f);
        const QString path = s.GetEventMemoryFile();
        const QString expected = c.where == Plant      ? f.plant() + c.name
                                 : c.where == UserData ? f.data() + "/norvi/" + PlantPath::userSubfolder(s.GetIniFile()) + c.name
                                                       : QString();
        EXPECT_EQ(path, expected);
        if (c.where == UserData) {
            EXPECT_TRUE(QFileInfo(QFileInfo(path).absolutePath()).isDir());
        }
        QFile::setPermissions(f.plant(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Nothing changed where a link leads.
        QFile victim(f.victim() + "wichtig.txt");
        ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
        EXPECT_EQ(victim.readAll(), QByteArray("Wichtige Notizen\n"));
    }
}
