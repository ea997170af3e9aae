// The plant document: what it refuses, the order of its open and close steps against a recording
// of what it asks of its frame, the configuration check, and results of a plant that is gone.
#include "DocTestSupport.h"

#include "FileErrors.h"
#include "ChildProcess.h"
#include "OtherUser.h"
#include "Cp1252.h"
#include "HeldFolder.h"
#include "ProductInfo.h"
#include "RecordingMessageService.h"
#include "RegistryStore.h"
#include "ScopedEnvironment.h"
#include "SystemErrorText.h"
#include "WaitUntil.h"
#include "Watchdog.h"
#include "alarms/AlarmFiles.h"
#include "alarms/AlarmItem.h"
#include "datalog/DataLogger.h"
#include "eventstore/EventMemoryFile.h"
#include "readers/MessageList.h"
#include "shortterm/StsProtocol.h"
#include "shortterm/StsRecorder.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/BaseTools.h"
#include "tree/ModelClasses.h"
#include "tree/ModelSettings.h"
#include "values/BaseValue.h"
#include "values/BaseValueArray.h"
#include "Dib.h"
#include "recording/CyclicBuffer.h"
#include "recording/RecordingBufferInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

namespace nb::test {
namespace {

using Calls = std::vector<std::string>;

QString cfgFileValue()
{
    return RegistryFolder::text(RegLayer::User, kProductKey, QStringLiteral("CfgFile"));
}

// A document that keeps the lists it would show in the "Protokoll" dialog.
class TestDoc : public CNorviDoc {
public:
    using CNorviDoc::CNorviDoc;
    std::vector<QStringList> shown;
    QStringList titles;

protected:
    void ShowMessageList(CMessageList& messages, const QString& title) override
    {
        shown.push_back(messages.GetEntryTexts());
        titles << title;
    }
};

class NorviDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterModelClasses();
        product = std::make_unique<CProductInfo>(demo.productInfo());
        doc = std::make_unique<TestDoc>(settings, *product);
        doc->SetFrame(&frame);
    }
    void TearDown() override
    {
        doc->OnCloseDocument();
        EXPECT_TRUE(boxes.boxes().empty() || boxesExpected);
    }
    std::vector<unsigned> boxIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& b : boxes.boxes())
            ids.push_back(b.helpContext);
        return ids;
    }

    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    DemoInstallation demo;
    CAppSettings settings{kProductKey};
    ScopedModelSettings inForce{&settings};
    CheckFile check{settings};
    std::unique_ptr<CProductInfo> product;
    RecordingFrame frame;
    std::unique_ptr<TestDoc> doc;
    bool boxesExpected = false;
};

TEST_F(NorviDocTest, FileEndingsAreTakenWithoutRegardToCaseAndOthersRefusedLeavingThePlantOpen)
{
    ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
    const struct {
        const char* name;
        bool taken;
        int kind;
    } cases[] = {
        {"Other.CFG", true, CNorviDoc::kindCfg}, {"Motor.Asm", true, CNorviDoc::kindAsm},
        {"plain.cfg", true, CNorviDoc::kindCfg}, {"Demo.cfg.bak", false, 0},
        {"notes.txt", false, 0},                 {"cfg", true, CNorviDoc::kindCfg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
        boxes.clear();
        frame.calls.clear();
        const QString path = demo.path(QString::fromLatin1(c.name));
        QFile::copy(demo.plant(), path);
        EXPECT_EQ(doc->OnOpenDocument(path), c.taken);
        if (c.taken) {
            EXPECT_TRUE(doc->IsOpen());
            EXPECT_EQ(doc->GetFileKind(), c.kind);
            EXPECT_EQ(doc->GetPathName(), path);
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            EXPECT_EQ(boxIds(), std::vector<unsigned>{114});
            EXPECT_EQ(boxes.boxes().at(0).type, MB_OK | MB_ICONEXCLAMATION);
            EXPECT_TRUE(doc->IsOpen());
            EXPECT_EQ(doc->GetPathName(), demo.plant());
            EXPECT_EQ(settings.GetIniFile(), demo.plant());
            EXPECT_TRUE(frame.calls.empty());
        }
    }
    boxes.clear();
}

TEST_F(NorviDocTest, OpenRunsItsStepsInOrder)
{
    std::vector<std::string> failures;
    frame.onCall = [&](const std::string& call) {
        if (call == "show 32776") {
            // The plant file is not yet the settings' file, nor the drivers'.
            if (!settings.GetIniFile().isEmpty() || !cfgFileValue().isNull())
                failures.push_back("settings already set at " + call);
        } else if (call == "navigate 2") {
            if (settings.GetIniFile() != demo.plant())
                failures.push_back("settings not set before the navigator");
            if (cfgFileValue() != demo.plant())
                failures.push_back("CfgFile not written before the navigator");
            if (!check.exists())
                failures.push_back("check file not written before the navigator");
            if (frame.com().GetRequestList().GetCount() != 0)
                failures.push_back("cyclic requests before the navigator");
            if (doc->IsOpen())
                failures.push_back("open flag set before the end");
        }
    };
    ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
    EXPECT_EQ(frame.calls, (Calls{"views 3", "reset 0", "show 32776", "title ", "navigate 2", "title Demo.cfg"}));
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(doc->IsOpen());
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Demo.cfg"));
    EXPECT_EQ(cfgFileValue(), demo.plant());
    // Three devices: a status block each, and the remote-control values.
    EXPECT_GE(frame.com().GetRequestList().GetCount(), 3);
    EXPECT_GE(doc->GetPlant()->GetTools().GetCount(), 3);
    EXPECT_FALSE(doc->IsCommandEnabled(CNorviDoc::ID_FILE_SAVE));
    EXPECT_FALSE(doc->IsCommandEnabled(CNorviDoc::ID_FILE_SAVE_AS));
    EXPECT_TRUE(doc->IsCommandEnabled(CNorviDoc::ID_FILE_NEW));
}

TEST_F(NorviDocTest, CloseRunsItsStepsInOrderAndLeavesNothingOfThePlant)
{
    // Connected through the demonstration driver, so that the disconnect has something to end.
    ASSERT_EQ(RunChildProcess(kRegDriver, {kPescaryLibrary}), 0);
    demo.set(QStringLiteral("Demo.cfg"), "ComAutostart", "1");
    ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
    settings.SetRegInt(QStringLiteral("DataLoggingAutostart"), 1);
    ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
    ASSERT_TRUE(doc->GetDataLogger().IsRunning());
    ASSERT_EQ(frame.com().IsConnected(), 1);
    frame.calls.clear();
    std::vector<std::string> failures;
    frame.onCall = [&](const std::string& call) {
        if (call == "bitmap") {
            if (doc->IsOpen())
                failures.push_back("open flag still set");
            if (doc->GetDataLogger().IsRunning())
                failures.push_back("data logger still running at the disconnect");
            if (frame.com().GetRequestList().GetCount() != 0)
                failures.push_back("requests left at the disconnect");
            if (cfgFileValue() != demo.plant() || settings.GetIniFile() != demo.plant())
                failures.push_back("plant settings gone before the disconnect");
        } else if (call == "alarms") {
            if (frame.com().IsConnected())
                failures.push_back("still connected when the alarms go");
            if (settings.GetIniFile() != demo.plant())
                failures.push_back("settings file gone before the alarms");
        }
    };
    doc->CloseConfiguration();
    EXPECT_EQ(frame.calls, (Calls{"bitmap", "alarms"}));
    EXPECT_EQ(frame.com().IsConnected(), 0);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_FALSE(doc->IsOpen());
    EXPECT_TRUE(settings.GetIniFile().isEmpty());
    EXPECT_TRUE(cfgFileValue().isNull());
    EXPECT_EQ(frame.com().GetRequestList().GetCount(), 0);

    frame.calls.clear();
    EXPECT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(frame.calls, (Calls{"title ", "views 3", "reset 0", "show 32776"}));
    EXPECT_FALSE(doc->IsCommandEnabled(CNorviDoc::ID_FILE_NEW));
}

// The recorders may run without a plant (started from their dialogs after "Neu" or a refused
// file); whatever ends or replaces the document's state ends them first, so no sampler walks a
// plant that is being cleared or read (a ThreadSanitizer build sees every such touch).
TEST_F(NorviDocTest, RecordersRunningWithoutAPlantEndBeforeAnOpenANewOrAClose)
{
    const struct {
        const char* name;
        std::function<void()> action;
    } cases[] = {
        {"open", [this] { EXPECT_TRUE(doc->OnOpenDocument(demo.plant())); }},
        {"new", [this] { EXPECT_TRUE(doc->OnNewDocument()); }},
        {"close", [this] { doc->OnCloseDocument(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc->OnNewDocument());
        ASSERT_FALSE(doc->IsOpen());
        CDataLogger& logger = doc->GetDataLogger();
        CStsRecorder& recorder = doc->GetStsRecorder();
        logger.SetPeriodMilliseconds(1);
        recorder.SetPeriodMilliseconds(1);
        logger.TestNewSample(1);
        ASSERT_EQ(logger.Start(0), 1);
        ASSERT_EQ(recorder.Start(0), 1);
        ASSERT_TRUE(WaitUntil([&] { return logger.IsSampleTaken(); }));

        c.action();
        EXPECT_FALSE(logger.IsRunning());
        EXPECT_FALSE(recorder.IsRunning());
        // No thread of theirs is left: nothing is sampled any more.
        logger.TestNewSample(1);
        EXPECT_FALSE(logger.IsSampleTaken());
        logger.SetPeriodMilliseconds(0);
        recorder.SetPeriodMilliseconds(0);
    }
}

// A plant file that is missing, unreadable or holds no plant (only its settings, nothing, or
// bytes of another kind) opens as an empty plant: every step of the open runs, the check file
// says what is wrong, and nothing is written into the file (a missing one stays missing).
TEST_F(NorviDocTest, AFileWithoutAPlantOpensAnEmptyPlant)
{
    QDir().mkpath(demo.path(QStringLiteral("Ordner.cfg")));
    writeFile(demo.path(QStringLiteral("Leer.cfg")), {});
    writeFile(demo.path(QStringLiteral("Binaer.cfg")), QByteArray::fromHex("00ff1b5b00ae7f0d0a0102fffe"));
    writeFile(demo.path(QStringLiteral("Einstellungen.cfg")), "[global]\r\nComDriver=Demo\r\n[Config]\r\nIDControl=77\r\n");
    // Files that are no plant file to be read: none may hold the open (a FIFO's open waits for a
    // writer, /dev/zero and the kernel's files never end, a huge file exhausts memory).
    const QString fifo = demo.path(QStringLiteral("Fifo.cfg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), demo.path(QStringLiteral("Null.cfg"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), demo.path(QStringLiteral("Kern.cfg"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("Schleife.cfg"), demo.path(QStringLiteral("Schleife.cfg"))));
    // The user's own link to a settings file, and another user's beside it (only root can give
    // a link to another owner).
    const bool root = ::geteuid() == 0;
    ASSERT_TRUE(QFile::link(QStringLiteral("Einstellungen.cfg"), demo.path(QStringLiteral("Eigen.cfg"))));
    if (root) {
        ASSERT_TRUE(QFile::link(QStringLiteral("Einstellungen.cfg"), demo.path(QStringLiteral("Fremd.cfg"))));
        ASSERT_EQ(::lchown(QFile::encodeName(demo.path(QStringLiteral("Fremd.cfg"))).constData(), 4242, 4242), 0);
    }
    {
        QFile huge(demo.path(QStringLiteral("Riesig.cfg")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(qint64(3) * 1024 * 1024 * 1024));
    }
    ScopedWatchdog watchdog("opening plant files that are no plant file");
    const struct {
        const char* name;
        int kind;
        bool notFound;       // the check file and a box say "Datei nicht gefunden"
        const char* message; // what the check file says of the file instead (PATH its path)
        const char* leadsTo = nullptr; // the plant file a link at the name leads to
    } cases[] = {
        {"nichtda.cfg", CNorviDoc::kindCfg, true, nullptr},
        {"nichtda.asm", CNorviDoc::kindAsm, true, nullptr},
        {"Ordner.cfg", CNorviDoc::kindCfg, true, nullptr},
        {"Leer.cfg", CNorviDoc::kindCfg, false, "Die Datei PATH ist leer"},
        {"Binaer.cfg", CNorviDoc::kindCfg, false, nullptr},
        {"Einstellungen.cfg", CNorviDoc::kindCfg, false, nullptr},
        {"Fifo.cfg", CNorviDoc::kindCfg, false, "Die Datei PATH ist keine gewöhnliche Datei und wird nicht gelesen"},
        {"Null.cfg", CNorviDoc::kindCfg, false, "Die Datei PATH ist keine gewöhnliche Datei und wird nicht gelesen"},
        {"Kern.cfg", CNorviDoc::kindCfg, false, "Die Datei PATH liegt unter /proc, /sys oder /dev und wird nicht gelesen"},
        {"Riesig.cfg", CNorviDoc::kindCfg, false, "Die Datei PATH ist größer als 16777216 Bytes und wird nicht gelesen"},
        {"Schleife.cfg", CNorviDoc::kindCfg, false,
         "Die Datei PATH kann nicht gelesen werden: Der Pfad führt über eine Verknüpfung, der nicht gefolgt wird, "
         "oder über zu viele Verknüpfungen."},
        {"Eigen.cfg", CNorviDoc::kindCfg, false, nullptr, "Einstellungen.cfg"},
        {"Fremd.cfg", CNorviDoc::kindCfg, false,
         "Die Datei PATH kann nicht gelesen werden: Der Pfad führt über die Verknüpfung „PATH“, die einem anderen "
         "Benutzer gehört; ihr wird nicht gefolgt."},
    };
    for (const bool plantOpen : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (plantOpen ? " over a plant" : " without a plant"));
            if (plantOpen)
                ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
            else
                doc->OnCloseDocument();
            const QString path = demo.path(QString::fromLatin1(c.name));
            if (!root && QLatin1String(c.name) == QLatin1String("Fremd.cfg"))
                continue; // needs root: the link belongs to another user
            const bool existed = QFileInfo::exists(path);
            // The test itself reads only the plain small files (a link may lead to a kernel file).
            const QFileInfo info(path);
            const QByteArray before = info.isFile() && !info.isSymLink() && info.size() < 4096 ? readFile(path) : QByteArray();
            QFile::remove(check.path());
            boxes.clear();
            frame.calls.clear();

            ASSERT_TRUE(doc->OnOpenDocument(path));
            // Through the user's own link, the plant is the file it leads to; the next start
            // opens the link again.
            const QString plant = c.leadsTo ? demo.path(QString::fromLatin1(c.leadsTo)) : path;
            EXPECT_TRUE(doc->IsOpen());
            EXPECT_EQ(doc->GetFileKind(), c.kind);
            EXPECT_EQ(doc->GetPathName(), plant);
            EXPECT_EQ(doc->GetPlant()->GetTools().GetCount(), 0);
            EXPECT_EQ(doc->GetPlant()->GetEngines().GetCount(), 0);
            EXPECT_EQ(settings.GetIniFile(), plant);
            EXPECT_EQ(cfgFileValue(), path);
            EXPECT_EQ(frame.calls.back(), "title " + QFileInfo(plant).fileName().toStdString());
            ASSERT_TRUE(check.exists());
            const QByteArray checked = readFile(check.path());
            EXPECT_EQ(checked.contains(("Datei nicht gefunden " + path).toUtf8()), c.notFound);
            if (c.message) {
                EXPECT_TRUE(checked.contains(Cp1252::encode(QString::fromUtf8(c.message).replace(QStringLiteral("PATH"), path))))
                    << checked.toStdString();
            }
            // The reader's box for a plant file it cannot open; none for a device file.
            EXPECT_EQ(boxes.boxes().size(), c.notFound && c.kind == CNorviDoc::kindCfg ? 1u : 0u);
            EXPECT_EQ(QFileInfo::exists(path), existed);
            if (!before.isEmpty()) {
                EXPECT_EQ(readFile(path), before);
            }
        }
    }
    // A settings-only file is the plant file of its settings.
    ASSERT_TRUE(doc->OnOpenDocument(demo.path(QStringLiteral("Einstellungen.cfg"))));
    EXPECT_EQ(settings.GetIDControl(), 77);
    boxes.clear();
}

// An unknown driver is named in the load messages, a very long name cut short; a known one and
// the empty default name are not.
TEST_F(NorviDocTest, AnUnknownDriverIsALoadMessage)
{
    ASSERT_EQ(RunChildProcess(kRegDriver, {kPescaryLibrary}), 0);
    const QString huge = QString(10000, u'x');
    const struct {
        QString driver;
        bool told;
    } cases[] = {
        {QStringLiteral("Gibtsnicht"), true}, {huge, true}, {QStringLiteral("Demo"), false}, {QString(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver.left(20).toStdString());
        demo.set(QStringLiteral("Demo.cfg"), "ComDriver", c.driver.toUtf8());
        QFile::remove(check.path());
        ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
        const QString text = QString::fromLatin1(readFile(check.path()));
        const qsizetype at = text.indexOf(QStringLiteral("Der in [global] ComDriver genannte Treiber '"));
        EXPECT_EQ(at >= 0, c.told) << text.toStdString();
        if (at >= 0) {
            const QString line = text.mid(at, text.indexOf(u'\r', at) - at);
            EXPECT_LT(line.size(), 200);
            EXPECT_TRUE(line.contains(c.driver.left(40)));
            EXPECT_TRUE(line.endsWith(QStringLiteral("' ist nicht registriert.")));
        }
    }
}

TEST_F(NorviDocTest, SoftwareIdsDecideWhetherThePlantIsTaken)
{
    const struct {
        const char* own;
        const char* plant;
        bool taken;
    } cases[] = {
        {"ABC-1", "abc-1", true}, {"ABC-1", "", true}, {"", "XYZ", true}, {"ABC-1", "XYZ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " / " + c.plant);
        doc.reset();
        product = std::make_unique<CProductInfo>(demo.productInfo(QByteArray("SoftwareID=") + c.own + "\r\n"));
        doc = std::make_unique<TestDoc>(settings, *product);
        doc->SetFrame(&frame);
        demo.set(QStringLiteral("Demo.cfg"), "SoftwareID", c.plant);
        const QString other = demo.path(QStringLiteral("Other.cfg"));
        writeFile(other, "[global]\r\nSoftwareID=ABC-1\r\n[PLANT]\r\nNAME=Andere\r\n");
        if (QByteArray(c.own).isEmpty() || QByteArray(c.own) == "ABC-1") {
            ASSERT_TRUE(doc->OnOpenDocument(other));
        }
        boxes.clear();
        EXPECT_EQ(doc->OnOpenDocument(demo.plant()), c.taken);
        EXPECT_EQ(doc->IsOpen(), c.taken);
        if (!c.taken) {
            EXPECT_EQ(boxIds(), std::vector<unsigned>{242});
            // Nothing of the refused file stays in force, and the plant before is closed.
            EXPECT_TRUE(settings.GetIniFile().isEmpty());
            EXPECT_TRUE(cfgFileValue().isNull());
            EXPECT_EQ(doc->GetPlant()->GetTools().GetCount(), 0);
            EXPECT_EQ(frame.com().GetRequestList().GetCount(), 0);
            EXPECT_TRUE(doc->GetPathName().isEmpty());
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(settings.GetIniFile(), demo.plant());
        }
        doc->OnCloseDocument();
    }
    boxes.clear();
}

TEST_F(NorviDocTest, TheConfigurationCheckWritesOrShowsTheLoadMessagesAsSet)
{
    // A device file that is missing leaves the plant's lines about its pages without their
    // device: errors in the load messages that name the plant file.
    const QString broken = demo.path(QStringLiteral("Broken.cfg"));
    // The plant's driver is known: the demonstration plant itself gives no message.
    ASSERT_EQ(RunChildProcess(kRegDriver, {kPescaryLibrary}), 0);
    QByteArray text = readFile(demo.plant());
    text.replace("Motor.asm", "Missing.asm");
    writeFile(broken, text);

    const struct {
        int setting;
        const char* plant;
        bool written;
        bool shown;
    } cases[] = {
        {0, "Broken.cfg", false, false}, {1, "Broken.cfg", true, false}, {7, "Broken.cfg", true, false},
        {2, "Broken.cfg", false, true},  {2, "Demo.cfg", false, false},  {1, "Demo.cfg", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + c.plant);
        QFile::remove(check.path());
        doc->shown.clear();
        settings.SetRegInt(QStringLiteral("CfgSyntaxCheck"), c.setting);
        ASSERT_TRUE(doc->OnOpenDocument(demo.path(QString::fromLatin1(c.plant))));
        EXPECT_EQ(check.exists(), c.written);
        EXPECT_EQ(doc->shown.size(), c.shown ? 1u : 0u);
        const bool broken = QByteArray(c.plant) == "Broken.cfg";
        if (c.written) {
            EXPECT_EQ(readFile(check.path()).contains("Broken.cfg"), broken);
        }
        if (c.shown) {
            EXPECT_TRUE(doc->shown.front().join(u'\n').contains(QStringLiteral("Broken.cfg")));
            EXPECT_EQ(doc->titles.back(), QStringLiteral("Protokoll der geöffneten Projektdatei"));
        }
    }
    boxesExpected = true; // the missing device file is also told in a box
}

// A plant file from someone else names its protocol outside its folder, or its folder cannot take
// the protocol: the plant opens without a box, the load messages say so once, and no file outside
// the plant's and the user's own is touched.
TEST_F(NorviDocTest, AProtocolNamedOutOfThePlantOrUnwritableBesideItIsToldInTheLoadMessages)
{
    QTemporaryDir other;
    QTemporaryDir home;
    ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", home.path());
    const QString victim = other.path() + QStringLiteral("/wichtig.txt");
    writeFile(victim, "Wichtige Notizen\r\n");
    // A folder below a regular file can be written by nobody, root included.
    writeFile(demo.path(QStringLiteral("logs")), "x");
    const QString relative = QDir(demo.path(QString())).relativeFilePath(victim);
    const QByteArray original = readFile(demo.plant());
    const struct Case {
        QString logFile;
        QByteArray told;
        bool open;
    } cases[] = {
        {relative, "([Trigger] LogFile) f", false},
        {victim, "([Trigger] LogFile) f", false},
        {QStringLiteral("logs\\STS.log"), "/norvi/plants/Demo-", true},
    };
    settings.SetRegInt(QStringLiteral("CfgSyntaxCheck"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logFile.toStdString());
        QByteArray text = original;
        text.replace("[Trigger]\r\n", "[Trigger]\r\nLogFile=" + c.logFile.toUtf8() + "\r\n");
        writeFile(demo.plant(), text);
        QFile::remove(check.path());
        ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(doc->GetStsRecorder().GetProtocol().IsOpen(), c.open);
        const QByteArray log = readFile(check.path());
        EXPECT_EQ(log.count(c.told), 1) << log.constData();
        doc->OnCloseDocument();
    }
    EXPECT_EQ(readFile(victim), QByteArray("Wichtige Notizen\r\n"));
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("wichtig.txt")});
}

TEST_F(NorviDocTest, AnAsmFileOpensAnEmptyPlantWithEveryOtherStep)
{
    const QString asmFile = demo.path(QStringLiteral("Motor.asm"));
    ASSERT_TRUE(doc->OnOpenDocument(asmFile));
    EXPECT_EQ(doc->GetFileKind(), CNorviDoc::kindAsm);
    EXPECT_EQ(doc->GetPlant()->GetTools().GetCount(), 0);
    EXPECT_TRUE(check.exists());
    EXPECT_EQ(cfgFileValue(), asmFile);
    EXPECT_EQ(frame.calls.back(), "title Motor.asm");
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(), "navigate 1"), frame.calls.end());
}

// The polling thread's results of a plant pile up unhandled; the plant is opened again before
// they are handled. None of them may reach the frame: their values are gone (ASan sees a touch).
TEST_F(NorviDocTest, ResultsQueuedForAPlantOpenedAgainAreDroppedUnread)
{
    ASSERT_EQ(RunChildProcess(kRegDriver, {kPescaryLibrary}), 0);
    demo.set(QStringLiteral("Demo.cfg"), "ComAutostart", "1");

    std::set<const CBaseValue*> current;
    int handled = 0;
    int stale = 0;
    frame.onMessage = [&](const PostedMessage& m) {
        if (m.message != WM_TASKNOTIFY || m.wParam != TASK_ITEMDONE)
            return;
        EXPECT_EQ(m.generation, PlantGeneration::current());
        const auto* value = reinterpret_cast<const CBaseValue*>(m.lParam);
        if (!current.count(value)) {
            ++stale;
            return;
        }
        ++handled;
        (void)value->IsValid();
    };
    auto collect = [&] {
        current.clear();
        for (int i = 0; i < doc->GetPlant()->GetTools().GetCount(); ++i) {
            const CBaseTool* tool = doc->GetPlant()->GetTools().GetTool(i);
            current.insert(tool->GetStatusBlock());
            for (const auto& entry : tool->GetRemoteControl())
                current.insert(entry.second);
        }
    };

    ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
    ASSERT_EQ(frame.com().IsConnected(), 1);
    collect();
    // Results pile up in the queue, unhandled.
    ASSERT_TRUE(WaitUntil([&] { return frame.com().GetServedCount() >= 20; }, 20000, Events::Queued));
    const int droppedBefore = frame.target().droppedCount();

    current.clear();
    ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
    collect();
    ASSERT_EQ(frame.com().IsConnected(), 1);
    const uint64_t served = frame.com().GetServedCount();
    EXPECT_TRUE(WaitUntil([&] { return handled >= 5 && frame.com().GetServedCount() > served + 5; }));
    EXPECT_EQ(stale, 0);
    EXPECT_GE(frame.target().droppedCount() - droppedBefore, 20);
}

// The plant's folder is held from the open until the plant closes: moved aside and replaced by a
// link meanwhile, its files are no longer reached by name (the protocol's next row and the event
// memory are refused with the reason, nothing goes where the link leads); back in its place, the
// plant goes on as before, and once closed nothing of it is held.
TEST_F(NorviDocTest, ThePlantsFolderIsHeldFromTheOpenUntilTheClose)
{
    const QString folder = QFileInfo(demo.plant()).absolutePath();
    const QString inside = folder + QStringLiteral("/STS.log");
    EXPECT_FALSE(HeldFolder::covers(inside));
    ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
    EXPECT_TRUE(HeldFolder::covers(inside));
    CStsProtocol& protocol = doc->GetStsRecorder().GetProtocol();
    ASSERT_TRUE(protocol.IsOpen());
    const QString eventMemory = settings.GetEventMemoryFile();
    ASSERT_TRUE(eventMemory.startsWith(folder + u'/')) << eventMemory.toStdString();

    QTemporaryDir elsewhere;
    const QString aside = folder + QStringLiteral(".aside");
    ASSERT_TRUE(QDir().rename(folder, aside));
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    boxes.clear();
    EXPECT_EQ(protocol.AddEntry(QStringLiteral("M"), {}, 1, 2, 3, QStringLiteral("a.llo")), 0);
    CEventMemoryFile events;
    EXPECT_EQ(events.Open(eventMemory), 0);
    const auto told = boxes.boxes();
    ASSERT_EQ(told.size(), 2u);
    for (const auto& box : told)
        EXPECT_TRUE(box.text.contains(SystemErrorText(kFolderSwapped))) << box.text.toStdString();
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(aside, folder));

    boxes.clear();
    EXPECT_EQ(events.Open(eventMemory), 1);
    events.Close();
    doc->CloseConfiguration();
    EXPECT_FALSE(HeldFolder::covers(inside));
    EXPECT_FALSE(protocol.IsOpen());
    EXPECT_TRUE(boxes.boxes().empty());
    // The row that waited went in when the plant closed.
    CStsProtocol written;
    ASSERT_EQ(written.Open(inside), 1);
    std::vector<CStsProtocolRecord> rows;
    ASSERT_TRUE(written.GetRecords(rows));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().File, QStringLiteral("a.llo"));
}

// What a folder holds, its own entries and those of its subfolders (hidden ones too).
QStringList entriesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// A plant whose file did not open shows empty with "Datei nicht gefunden", as the open says, but
// nothing is made for it on disk: no protocol, no recording, no store, also with the recorders
// set to start at the open. Reached through another user's link, the folder it leads to stays
// as it was too.
TEST_F(NorviDocTest, APlantThatDidNotOpenMakesNoFile)
{
    settings.SetRegInt(QStringLiteral("STSAutostart"), 1);
    settings.SetRegInt(QStringLiteral("DataLoggingAutostart"), 1);
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString empty = top.filePath(QStringLiteral("leer"));
    const QString rootOnly = top.filePath(QStringLiteral("geschuetzt"));
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(QDir().mkpath(rootOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(rootOnly).constData(), 0700), 0);
    const QString link = top.filePath(QStringLiteral("vorher"));
    ASSERT_TRUE(QFile::link(rootOnly, link));
    const bool root = ::geteuid() == 0;
    if (root) { // the user's link, put in place before the open
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 4242, 4242), 0);
    }
    const struct {
        const char* what;
        QString plant;
        QString folder; // what must stay empty
    } cases[] = {
        {"a missing plant file", empty + QStringLiteral("/nichtda.cfg"), empty},
        {"a plant behind a link put there before the open", link + QStringLiteral("/Demo.cfg"), rootOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
        boxes.clear();
        QFile::remove(check.path());
        doc->OnOpenDocument(c.plant);
        // The check file says why the plant is empty (not found, or the link refused).
        EXPECT_TRUE(!doc->IsOpen() || readFile(check.path()).contains(c.plant.toUtf8())) << readFile(check.path()).toStdString();
        EXPECT_FALSE(doc->GetStsRecorder().GetProtocol().IsOpen());
        EXPECT_EQ(entriesBelow(c.folder), QStringList());
        doc->OnCloseDocument();
        EXPECT_EQ(entriesBelow(c.folder), QStringList());
    }
    boxesExpected = true; // the reader's "Datei nicht gefunden"
}

// The plant's owner links folders of the plant to other places (a larger disk, a shared folder):
// while the plant is open they work as plain ones, the alarm is written, the pages are shown, the
// pictures load, the recordings lie on disk. Beside each, another user's link at the same place is
// refused and changes nothing where it leads.
TEST_F(NorviDocTest, TheOwnersLinkedFoldersWorkAndAnotherUsersLinkIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the refused links belong to another user";
    constexpr uid_t kOtherUser = 4242;
    const QStringList deviceFiles = {QStringLiteral("Generator.asm"), QStringLiteral("Kuehlung.asm"),
                                     QStringLiteral("Motor.asm"), QStringLiteral("Schaltanlage.asm")};
    struct Row {
        const char* folder; // the plant's folder that is a link
        // Puts what the plant keeps there at the link's target (plant's folder, target).
        std::function<void(DemoInstallation&, const QString&)> moveIn;
        // Whether it works with the plant open (plant's folder, target).
        std::function<bool(DemoInstallation&, const QString&)> works;
    };
    const auto moveFiles = [](const QString& from, const QStringList& names, const QString& to) {
        for (const QString& name : names)
            EXPECT_TRUE(QFile::rename(from + u'/' + name, to + u'/' + name)) << name.toStdString();
    };
    const Row rows[] = {
        {"Alarme", [](DemoInstallation&, const QString&) {},
         [](DemoInstallation&, const QString& target) {
             return AppendManualAlarm(QStringLiteral("Probe"), QStringLiteral("Bediener")) > 0
                 && QFile::exists(target + u'/' + TodaysAlarmFileName());
         }},
        {"Geraete",
         [&](DemoInstallation& plant, const QString& target) {
             moveFiles(QFileInfo(plant.plant()).absolutePath(), deviceFiles, target);
             QByteArray text = readFile(plant.plant());
             for (const QString& name : deviceFiles)
                 text.replace("ASM-FILE=" + name.toLatin1(), "ASM-FILE=Geraete\\" + name.toLatin1());
             writeFile(plant.plant(), text);
         },
         // Every device's pages are read: the load messages name none of the device files.
         [&](DemoInstallation&, const QString&) {
             return doc->GetPlant()->GetTools().GetCount() == deviceFiles.size()
                 && !readFile(check.path()).contains("Geraete");
         }},
        {"Bilder",
         [&](DemoInstallation& plant, const QString& target) {
             const QString pictures = plant.path(QStringLiteral("Bilder"));
             moveFiles(pictures, QDir(pictures).entryList(QDir::Files), target);
             EXPECT_TRUE(QDir(pictures).removeRecursively());
         },
         [](DemoInstallation& plant, const QString&) {
             CDib picture;
             return picture.AttachMapFile(plant.path(QStringLiteral("Bilder/Anlage.bmp"))) == 1 && !picture.IsEmpty();
         }},
        {"DL",
         [&](DemoInstallation& plant, const QString&) {
             RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Environment"),
                                 RegValue::fromString(QStringLiteral("DL_PATH"), plant.path(QStringLiteral("DL"))));
             settings.SetRegInt(QStringLiteral("DataLoggingAutostart"), 1);
         },
         [&](DemoInstallation&, const QString& target) {
             const CBaseTools& tools = doc->GetPlant()->GetTools();
             for (int i = 0; i < tools.GetCount(); ++i) {
                 const CCyclicBuffer* buffer = tools.GetTool(i)->GetRecordingBuffer(RECORDING_DATALOG);
                 if (buffer && buffer->IsOpen() && !buffer->GetFileName().isEmpty())
                     return !entriesBelow(target).isEmpty();
             }
             return false;
         }},
    };
    for (const Row& row : rows) {
        for (const bool owner : {true, false}) {
            SCOPED_TRACE(std::string(row.folder) + (owner ? ", the owner's link" : ", another user's link"));
            DemoInstallation plant;
            QTemporaryDir elsewhere;
            ASSERT_TRUE(elsewhere.isValid());
            const QString target = elsewhere.path();
            row.moveIn(plant, target);
            const QStringList before = entriesBelow(target);
            const QString link = plant.path(QString::fromLatin1(row.folder));
            ASSERT_TRUE(QFile::link(target, link));
            if (!owner) {
                ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kOtherUser, kOtherUser), 0);
            }
            boxes.clear();
            ASSERT_TRUE(doc->OnOpenDocument(plant.plant()));
            EXPECT_EQ(row.works(plant, target), owner);
            doc->CloseConfiguration();
            if (!owner) {
                EXPECT_EQ(entriesBelow(target), before);
            }
            settings.SetRegInt(QStringLiteral("DataLoggingAutostart"), 0);
            RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey + QStringLiteral("\\Environment"), QStringLiteral("DL_PATH"));
        }
    }
    boxesExpected = true; // the refusals are said in boxes
}


// What a plant opened whole has: every device read from its device file (none of them named in
// the check file as not found), and the plant's folder that of the file the link leads to.
bool openedWhole(CNorviDoc& doc, const QString& plantFile, const QString& checkFile)
{
    const QByteArray checked = readFile(checkFile);
    return doc.IsOpen() && doc.GetPlant()->GetTools().GetCount() == 4 && !checked.contains("Datei nicht gefunden")
        && !checked.contains(".asm") && doc.GetPathName() == plantFile
        && CModelSettings::Installed()->GetIniFolder() == QFileInfo(plantFile).absolutePath() + u'/'
        && HeldFolder::covers(QFileInfo(plantFile).absolutePath() + QStringLiteral("/STS.log"));
}

// A plant opened through a link the walk follows is the plant it leads to: its device files, its
// pictures and its stores are those beside the file the link leads to, and the next start opens
// the link again. A link relative to its folder and an absolute one; as root, the plant's owner
// follows her own link to her plant too.
TEST_F(NorviDocTest, APlantOpenedThroughALinkIsThePlantItLeadsTo)
{
    settings.SetRegInt(QStringLiteral("CfgSyntaxCheck"), 1);
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString plants = top.filePath(QStringLiteral("plants"));
    ASSERT_TRUE(QDir().mkpath(plants));
    const QString link = plants + QStringLiteral("/Demo.cfg");
    const QString real = QFileInfo(demo.plant()).canonicalFilePath();
    for (const QString& target : {QDir(plants).relativeFilePath(real), real}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        QFile::remove(check.path());
        ASSERT_TRUE(doc->OnOpenDocument(link));
        EXPECT_TRUE(openedWhole(*doc, real, check.path())) << readFile(check.path()).toStdString();
        EXPECT_EQ(cfgFileValue(), link);
        // The plant's protocol and store lie beside the plant, none beside the link.
        EXPECT_TRUE(doc->GetStsRecorder().GetProtocol().GetPath().startsWith(QFileInfo(real).absolutePath() + u'/'));
        EXPECT_TRUE(settings.GetEventMemoryFile().startsWith(QFileInfo(real).absolutePath() + u'/'));
        doc->OnCloseDocument();
        EXPECT_EQ(entriesBelow(plants), QStringList{QStringLiteral("Demo.cfg")});
    }
    if (::geteuid() != 0)
        return;
    // The owner's link to her own plant, followed in her own run.
    constexpr uid_t kOwner = 65534;
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    const QString site = QFileInfo(real).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(site).constData(), 0755), 0);
    QStringList hers = {plants, link, site};
    for (const QString& entry : entriesBelow(site))
        hers << site + u'/' + entry;
    for (const QString& path : hers)
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOwner, kOwner), 0) << path.toStdString();
    QTemporaryDir home;
    ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), kOwner, kOwner), 0);
    const int answer = RunAsUser(kOwner, kOwner, [&] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        const QString checkFile = settings.GetCfgSyntaxCheckFile();
        QFile::remove(checkFile);
        if (!doc->OnOpenDocument(link))
            return 1;
        const bool whole = openedWhole(*doc, real, checkFile);
        doc->OnCloseDocument();
        return whole ? 0 : 2;
    });
    EXPECT_EQ(answer, 0);
}

// Root's open of a user's plant leaves her folder hers: the alarm folder, the alarm file, the
// protocol and the store root's run made there are hers. Her next run goes on in her folder
// (nothing goes to her data folder), sees the alarm root's run recorded and the protocol's row,
// and adds her own.
TEST_F(NorviDocTest, AfterRootOpenedHerPlantTheOwnersNextRunGoesOnInHerFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the plant belongs to another user";
    constexpr uid_t kOwner = 65534;
    const QString folder = QFileInfo(demo.plant()).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const auto owners = [&folder] {
        std::set<uid_t> found;
        for (const QString& entry : QStringList{QString()} + entriesBelow(folder)) {
            struct stat st {};
            if (::lstat(QFile::encodeName(folder + u'/' + entry).constData(), &st) == 0)
                found.insert(st.st_uid);
        }
        return found;
    };
    for (const QString& entry : QStringList{QString()} + entriesBelow(folder))
        ASSERT_EQ(::lchown(QFile::encodeName(folder + u'/' + entry).constData(), kOwner, kOwner), 0);
    QTemporaryDir homes;
    ASSERT_EQ(::chmod(QFile::encodeName(homes.path()).constData(), 0755), 0);
    const QString rootHome = homes.filePath(QStringLiteral("root"));
    const QString herHome = homes.filePath(QStringLiteral("sie"));
    ASSERT_TRUE(QDir().mkpath(rootHome));
    ASSERT_TRUE(QDir().mkpath(herHome));
    ASSERT_EQ(::chown(QFile::encodeName(herHome).constData(), kOwner, kOwner), 0);
    ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", rootHome);

    // Root's run: an alarm, a protocol row, the store.
    ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
    ASSERT_EQ(GetAlarmFolder(), folder + QStringLiteral("/Alarme/"));
    ASSERT_GT(AppendManualAlarm(QStringLiteral("Von root eingetragen"), QStringLiteral("root")), 0);
    CStsProtocol& protocol = doc->GetStsRecorder().GetProtocol();
    ASSERT_TRUE(protocol.IsOpen());
    EXPECT_EQ(protocol.GetPath(), folder + QStringLiteral("/STS.log"));
    ASSERT_EQ(protocol.AddEntry(QStringLiteral("Motor"), {}, 1, 2, 3, QStringLiteral("root.llo")), 1);
    {
        CEventMemoryFile events;
        EXPECT_EQ(events.Open(settings.GetEventMemoryFile()), 1);
    }
    doc->CloseConfiguration();
    EXPECT_EQ(owners(), std::set<uid_t>{kOwner});
    EXPECT_FALSE(QFileInfo::exists(rootHome + QStringLiteral("/norvi/plants")));

    // Her run, as her.
    const int answer = RunAsUser(kOwner, kOwner, [&] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(herHome));
        int faults = 0;
        if (!doc->OnOpenDocument(demo.plant()))
            return 1;
        if (GetAlarmFolder() != folder + QStringLiteral("/Alarme/"))
            faults |= 2;
        std::vector<std::unique_ptr<CAlarmItem>> items;
        if (!FillAlarmEntryList(TodaysAlarmFileName(), items) || items.empty()
            || items.front()->GetText() != QStringLiteral("Von root eingetragen"))
            faults |= 4;
        if (AppendManualAlarm(QStringLiteral("Von ihr eingetragen"), QStringLiteral("sie")) <= 0)
            faults |= 8;
        CStsProtocol& hers = doc->GetStsRecorder().GetProtocol();
        std::vector<CStsProtocolRecord> rows;
        if (!hers.IsOpen() || hers.GetPath() != folder + QStringLiteral("/STS.log") || !hers.GetRecords(rows)
            || rows.empty() || rows.front().File != QStringLiteral("root.llo")
            || hers.AddEntry(QStringLiteral("Motor"), {}, 4, 5, 6, QStringLiteral("sie.llo")) != 1)
            faults |= 16;
        CEventMemoryFile events;
        if (settings.GetEventMemoryFile() != folder + QStringLiteral("/EvMem.dat") || events.Open(settings.GetEventMemoryFile()) != 1)
            faults |= 32;
        events.Close();
        doc->CloseConfiguration();
        if (QFileInfo::exists(herHome + QStringLiteral("/norvi/plants")))
            faults |= 64;
        return faults;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(owners(), std::set<uid_t>{kOwner});
}

} // namespace
} // namespace nb::test
