// The short-term-storage recorder: its thread with a period of a few milliseconds on a clock of
// the test's own, the buffer windows, saving a recording with its protocol row, replacing a file
// of the same name, and refusing names outside the data-logging folder.
#include "RecordingMessageService.h"
#include "ScopedEnvironment.h"
#include "TestPlant.h"
#include "WaitUntil.h"
#include "datalog/DatalogTestSupport.h"
#include "datalog/DataLoggingFile.h"
#include "datalog/WriterFile.h"
#include "eventstore/EventMemoryFile.h"
#include "readers/MessageList.h"
#include "recording/STSCyclicBuffer.h"
#include "shortterm/StsRecorder.h"
#include "tree/PlantFileNames.h"
#include "values/BaseValueMultitext.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>

using namespace nb;
using namespace nb::test;

namespace {

// A word written while the recorder runs: its thread reads the image under the tool's lock, so
// the write takes it, as the polling thread does.
void setPolledWord(CBaseTool& tool, int index, uint16_t word)
{
    SingleLock lock(tool.GetLock());
    tool.SetWord(index, word);
}

// Every step of the recorder asks the monotonic clock once: each answer is a second later.
class SteppingClock : public StsClock {
public:
    int64_t MonotonicMs() const override { return m_ms.fetch_add(1000); }
    int64_t WallSeconds() const override { return 1'700'000'000 + m_ms.load() / 1000; }

private:
    mutable std::atomic<int64_t> m_ms{0};
};

// Devices 1 and 2 record words 41 and 42.
struct StsPlant : TestPlant {
    StsPlant()
    {
        addMachine(QStringLiteral("M1"));
        for (uint16_t device : {1, 2}) {
            CBaseTool* tool = addTool(0, device);
            for (uint16_t id : {41, 42}) {
                auto* value = new CBaseValueMultitext(id, VALUE_READABLE, tool);
                value->SetMask(0xFFFF);
                tool->GetRecordedValues().Add(value);
            }
            tool->BuildRecordMaps();
        }
    }
    const CSTSCyclicBuffer* buffer(int tool) const
    {
        return dynamic_cast<const CSTSCyclicBuffer*>(tools.at(size_t(tool))->GetRecordingBuffer(RECORDING_STS));
    }
};

struct Fixture : testing::Test {
    void SetUp() override
    {
        CAppSettings& s = settings.settings();
        const QString trigger = QStringLiteral("Trigger");
        for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"SamplingRate", "1"}, {"HoldBackTime", "3"}, {"FollowUpTime", "4"}, {"AtIssueTime", "1"},
                 {"DeviceNo", "1"}, {"Mode", "2"}, {"Operator", "5"}, {"ID", "41"}, {"Bitmask", "7"},
                 {"Filename", "sts_%H%M%S.llo"}, {"ToolDescription", "M1 - G1"}, {"ActivationDescription", "'41' = 7"}})
            s.WriteIniString(QLatin1String(key), QLatin1String(value), trigger);
    }
    DatalogSettings settings;
    RecordingMessageService messages;
    ScopedMessageService inForce{&messages};
    StsPlant p;
    TestDocument document{&p.plant};
    SteppingClock clock;
};

using StsRecorderTest = Fixture;

// The one message the plant's file names add to its load messages, of the type; empty (and a
// failure) when there is not exactly one.
QString theLoadMessage(const CAppSettings& settings, int32_t type)
{
    CMessageList load;
    ReportPlantFileNames(settings, load);
    EXPECT_EQ(load.GetCount(), 1);
    if (load.GetCount() != 1)
        return QString();
    EXPECT_EQ(load.GetAt(0).GetType(), type);
    return load.GetAt(0).GetText();
}

int64_t inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int64_t(st.st_ino) : -1;
}

} // namespace

TEST_F(StsRecorderTest, BuffersAndProtocolAreSetUpFromTheSection)
{
    CStsRecorder recorder(document, clock);
    recorder.LoadSettings();
    EXPECT_EQ(recorder.GetSettings().HoldBackTime, 3);
    EXPECT_EQ(recorder.SetupBuffers(RECORDING_NEW), 1);
    // span / interval + 1 records, the hold-back window active until triggered.
    ASSERT_NE(p.buffer(0), nullptr);
    EXPECT_EQ(p.buffer(0)->GetCapacity(), 8);
    recorder.SetBufferWindow();
    EXPECT_EQ(p.buffer(0)->GetActiveCapacity(), 4);
    EXPECT_TRUE(recorder.GetProtocol().IsOpen());
    EXPECT_EQ(recorder.GetProtocol().GetPath(), settings.file(QStringLiteral("STS.log")));

    // The dialog's block is written back and used at once.
    TriggerSettings changed = recorder.GetSettings();
    changed.FollowUpTime = 10;
    ASSERT_TRUE(recorder.SetSettings(changed));
    EXPECT_EQ(ReadTriggerSettings(settings.settings()).FollowUpTime, 10);
    EXPECT_EQ(recorder.GetSettings(), changed);

    // Without a plant file there is no folder for the protocol.
    recorder.Stop();
    settings.settings().SetIniFile(QString());
    EXPECT_EQ(recorder.SetupBuffers(RECORDING_REUSE), 0);
    EXPECT_EQ(recorder.GetProtocol().GetPath(), settings.file(QStringLiteral("STS.log")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("STS.log")));
}

TEST_F(StsRecorderTest, ATriggerOnItsThreadSavesARecordingWithItsRow)
{
    CStsRecorder recorder(document, clock);
    recorder.LoadSettings();
    recorder.SetPeriodMilliseconds(2);
    p.tools[0]->SetWord(41, 7);
    p.tools[0]->SetWord(42, 1234);
    EXPECT_EQ(recorder.CheckTrigger(), 1);
    EXPECT_EQ(recorder.IsRunning(), 0);
    ASSERT_EQ(recorder.Start(RECORDING_NEW), 1);
    EXPECT_EQ(recorder.Start(RECORDING_NEW), 1); // running already
    EXPECT_EQ(recorder.IsRunning(), 1);
    ASSERT_TRUE(WaitUntil([&] { return recorder.GetSavedCount() >= 1; }));
    // Condition gone: the machine comes back to idle and records again.
    setPolledWord(*p.tools[0], 41, 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.GetTriggerState() == 0 && recorder.IsRecording(); }));
    EXPECT_EQ(recorder.Stop(), 1);
    EXPECT_EQ(recorder.IsRunning(), 0);
    for (int kind : document.kinds.all())
        ASSERT_EQ(kind, RECORDING_STS);

    const QString saved = recorder.GetLastSavedFile();
    EXPECT_TRUE(saved.startsWith(settings.dataFolder() + QStringLiteral("/sts_"))) << saved.toStdString();
    std::unique_ptr<CWriterFile> read = ReadDataLoggingFile(saved);
    ASSERT_NE(read, nullptr);

    std::vector<CStsProtocolRecord> rows;
    ASSERT_TRUE(recorder.GetProtocol().GetRecords(rows));
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(rows[0].ID, 1);
    EXPECT_EQ(rows[0].Tool, QStringLiteral("M1 - G1"));
    EXPECT_EQ(rows[0].Event, QStringLiteral("'41' = 7"));
    EXPECT_EQ(rows.back().File, saved);
    EXPECT_EQ(rows[0].EndTime - rows[0].StartTime, 7);
    EXPECT_LT(rows[0].EventTime, rows[0].EndTime);
    EXPECT_TRUE(messages.boxes().empty());

    // The state survives a stop and a start: with the condition present the machine leaves idle
    // and stays pending or triggered; the restarted thread takes no step before its period.
    setPolledWord(*p.tools[0], 41, 7);
    ASSERT_EQ(recorder.Start(RECORDING_REUSE), 1);
    ASSERT_TRUE(WaitUntil([&] { return recorder.GetTriggerState() >= 1; }));
    recorder.Stop();
    const int state = recorder.GetTriggerState();
    ASSERT_GE(state, 1);
    recorder.SetPeriodMilliseconds(3'600'000);
    ASSERT_EQ(recorder.Start(RECORDING_REUSE), 1);
    EXPECT_EQ(recorder.GetTriggerState(), state);
    recorder.Stop();
    EXPECT_EQ(recorder.GetTriggerState(), state);
}

TEST_F(StsRecorderTest, ASecondSaveUnderTheSameNameReplacesTheFile)
{
    settings.settings().WriteIniString(QStringLiteral("Filename"), QStringLiteral("same.llo"), QStringLiteral("Trigger"));
    CStsRecorder recorder(document, clock);
    recorder.LoadSettings();
    ASSERT_EQ(recorder.SetupBuffers(RECORDING_NEW), 1);
    document.TakeSample(RECORDING_STS);
    ASSERT_EQ(recorder.SaveRecording(), 1);
    const QString path = settings.dataFolder() + QStringLiteral("/same.llo");
    const int64_t first = inode(path);
    ASSERT_GE(first, 0);
    // Kept open, as a reader that has the file mapped keeps it.
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    const QByteArray before = reader.readAll();
    document.TakeSample(RECORDING_STS);
    ASSERT_EQ(recorder.SaveRecording(), 1);
    EXPECT_NE(inode(path), first);
    reader.seek(0);
    EXPECT_EQ(reader.readAll(), before);
    std::vector<CStsProtocolRecord> rows;
    ASSERT_TRUE(recorder.GetProtocol().GetRecords(rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].ID, 2);
    EXPECT_EQ(rows[1].File, path);
}

// A name with a folder in it is refused with a message that says so.
TEST_F(StsRecorderTest, ANameOutsideTheDataLoggingFolderIsRefused)
{
    for (const char* pattern : {"../x_1.llo", "sub/x_1.llo", ".."}) {
        SCOPED_TRACE(pattern);
        messages.clear();
        settings.settings().WriteIniString(QStringLiteral("Filename"), QLatin1String(pattern), QStringLiteral("Trigger"));
        CStsRecorder recorder(document, clock);
        recorder.LoadSettings();
        ASSERT_EQ(recorder.SetupBuffers(RECORDING_NEW), 1);
        EXPECT_EQ(recorder.SaveRecording(), 0);
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text,
                  QStringLiteral("Der Dateiname '%1' ([Trigger] Filename) enthält ein Verzeichnis; Aufzeichnungen werden "
                                 "nur im Aufzeichnungsverzeichnis abgelegt. Die Aufzeichnung wurde nicht gespeichert.")
                      .arg(QLatin1String(pattern)));
        EXPECT_TRUE(QDir(settings.folder()).entryList({QStringLiteral("x_*")}).isEmpty());
        std::vector<CStsProtocolRecord> rows;
        ASSERT_TRUE(recorder.GetProtocol().GetRecords(rows));
        EXPECT_TRUE(rows.empty());
        recorder.Stop();
    }
}

// Whatever the plant file names, a file of another kind in the data-logging folder is never
// replaced by a recording.
TEST_F(StsRecorderTest, AFileThatIsNoRecordingIsNotReplaced)
{
    settings.settings().WriteIniString(QStringLiteral("Filename"), QStringLiteral("wichtig.txt"), QStringLiteral("Trigger"));
    const QString path = settings.dataFolder() + QStringLiteral("/wichtig.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Wichtige Notizen\n");
    }
    CStsRecorder recorder(document, clock);
    recorder.LoadSettings();
    ASSERT_EQ(recorder.SetupBuffers(RECORDING_NEW), 1);
    document.TakeSample(RECORDING_STS);
    EXPECT_EQ(recorder.SaveRecording(), 0);
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].text,
              QStringLiteral("Die Datei %1 ist keine Aufzeichnung und bleibt unverändert; die Aufzeichnung wurde nicht "
                             "gespeichert.")
                  .arg(path));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("Wichtige Notizen\n"));
    std::vector<CStsProtocolRecord> rows;
    ASSERT_TRUE(recorder.GetProtocol().GetRecords(rows));
    EXPECT_TRUE(rows.empty());
}

// [Trigger] LogFile is read relative to the plant's folder: a name that leads out of it opens no
// protocol, leaves the file it names as it is, and is told in the load messages, not in a box.
TEST_F(StsRecorderTest, AProtocolNameLeadingOutOfThePlantFolderOpensNoProtocol)
{
    QTemporaryDir other;
    const QString victim = other.path() + QStringLiteral("/wichtig.txt");
    const QByteArray bytes("Wichtige Notizen\n");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(QFile::link(victim, settings.file(QStringLiteral("aus.log"))));
    const QString relative = QDir(settings.folder()).relativeFilePath(victim);
    ASSERT_TRUE(relative.startsWith(QStringLiteral("../"))) << relative.toStdString();
    for (const QString& value : {relative, QString(relative).replace(u'/', u'\\'), victim, QStringLiteral("aus.log")}) {
        SCOPED_TRACE(value.toStdString());
        messages.clear();
        settings.settings().WriteIniString(QStringLiteral("LogFile"), value, QStringLiteral("Trigger"));
        CStsRecorder recorder(document, clock);
        recorder.LoadSettings();
        EXPECT_EQ(recorder.SetupBuffers(RECORDING_NEW), 0);
        EXPECT_FALSE(recorder.GetProtocol().IsOpen());
        EXPECT_TRUE(messages.boxes().empty());
        const QString message = theLoadMessage(settings.settings(), CMessageList::typeWarning);
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Der Protokollname '%1' ([Trigger] LogFile) führt aus dem Verzeichnis der Anlage heraus").arg(value)))
            << message.toStdString();
        recorder.Stop();
        QFile kept(victim);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
        EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("wichtig.txt")});
    }
}

// The event-memory store named out of the plant's folder: its default beside the plant file,
// told in the load messages.
TEST_F(StsRecorderTest, AnEventStoreNamedOutOfThePlantFolderIsTheDefaultBesideIt)
{
    settings.settings().WriteIniString(QStringLiteral("EventMemoryFile"), QStringLiteral("..\\..\\victim\\ev.dat"),
                                       QStringLiteral("global"));
    EXPECT_EQ(settings.settings().GetEventMemoryFile(), settings.file(QStringLiteral("EvMem.dat")));
    EXPECT_EQ(theLoadMessage(settings.settings(), CMessageList::typeWarning),
              QStringLiteral("Der Name '..\\..\\victim\\ev.dat' ([global] EventMemoryFile) führt aus dem Verzeichnis der "
                             "Anlage heraus und wird nicht verwendet; der Ereignisspeicher ist %1.")
                  .arg(settings.file(QStringLiteral("EvMem.dat"))));
}

// The store's default name itself a link out of the plant's folder (to an empty file anybody may
// write): no store, said in the load messages and when the store is to be opened; the file the
// link leads to stays as it is.
TEST_F(StsRecorderTest, AnEventStoreWhoseDefaultLeadsOutOfThePlantFolderIsNone)
{
    QTemporaryDir other;
    const QString victim = other.path() + QStringLiteral("/leer.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(victim, settings.file(QStringLiteral("EvMem.dat"))));
    for (const char* value : {"", "..\\..\\victim\\ev.dat"}) {
        SCOPED_TRACE(value);
        messages.clear();
        const QString named = *value ? QString::fromLatin1(value) : QStringLiteral("EvMem.dat");
        if (*value)
            settings.settings().WriteIniString(QStringLiteral("EventMemoryFile"), named, QStringLiteral("global"));
        EXPECT_EQ(settings.settings().GetEventMemoryFile(), QString());
        EXPECT_EQ(theLoadMessage(settings.settings(), CMessageList::typeWarning),
                  QStringLiteral("Der Name '%1' ([global] EventMemoryFile) führt aus dem Verzeichnis der Anlage heraus "
                                 "und wird nicht verwendet; es wird kein Ereignisspeicher geführt.")
                      .arg(named));
        CEventMemoryFile store;
        EXPECT_EQ(store.Open(settings.settings().GetEventMemoryFile()), 0);
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_TRUE(messages.boxes()[0].text.startsWith(QStringLiteral("Für diese Anlage wird kein Ereignisspeicher geführt")))
            << messages.boxes()[0].text.toStdString();
        EXPECT_EQ(QFileInfo(victim).size(), 0);
    }
}

// Where the plant's folder cannot be written and holds no store, the store is made in the plant's
// folder of the user's data folder, as the protocol is: told in the load messages, and the
// events read are stored there.
TEST_F(StsRecorderTest, AnEventStoreThatCannotBeMadeBesideThePlantGoesToTheUsersDataFolder)
{
    QTemporaryDir home;
    ScopedEnvironmentVariable data("XDG_DATA_HOME", home.path());
    // A folder below a regular file can be written by nobody, root included.
    {
        QFile blocker(settings.file(QStringLiteral("ev")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    settings.settings().WriteIniString(QStringLiteral("EventMemoryFile"), QStringLiteral("ev\\EvMem.dat"),
                                       QStringLiteral("global"));
    const QString path = settings.settings().GetEventMemoryFile();
    EXPECT_TRUE(path.startsWith(home.path() + QStringLiteral("/norvi/plants/plant-"))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/ev/EvMem.dat"))) << path.toStdString();
    EXPECT_EQ(theLoadMessage(settings.settings(), CMessageList::typeInfo),
              QStringLiteral("Das Verzeichnis %1 kann nicht beschrieben werden; der Ereignisspeicher wird in %2 geführt.")
                  .arg(settings.folder() + QLatin1Char('/'), QFileInfo(path).absolutePath()));
    CEventMemoryFile store;
    ASSERT_EQ(store.Open(path), 1);
    EXPECT_FALSE(store.IsReadOnly());
    EXPECT_TRUE(messages.boxes().empty());
}

// Where the plant's folder cannot be written, the protocol goes to the plant's folder of the
// user's data folder: no box at the start, one line in the load messages.
TEST_F(StsRecorderTest, AProtocolThatCannotBeWrittenBesideThePlantGoesToTheUsersDataFolder)
{
    QTemporaryDir home;
    ScopedEnvironmentVariable data("XDG_DATA_HOME", home.path());
    // A folder below a regular file can be written by nobody, root included.
    {
        QFile blocker(settings.file(QStringLiteral("logs")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    settings.settings().WriteIniString(QStringLiteral("LogFile"), QStringLiteral("logs\\STS.log"), QStringLiteral("Trigger"));
    CStsRecorder recorder(document, clock);
    recorder.LoadSettings();
    EXPECT_EQ(recorder.SetupBuffers(RECORDING_NEW), 1);
    EXPECT_TRUE(messages.boxes().empty());
    ASSERT_TRUE(recorder.GetProtocol().IsOpen());
    const QString path = recorder.GetProtocol().GetPath();
    EXPECT_TRUE(path.startsWith(home.path() + QStringLiteral("/norvi/plants/plant-"))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/logs/STS.log"))) << path.toStdString();
    document.TakeSample(RECORDING_STS);
    ASSERT_EQ(recorder.SaveRecording(), 1);
    std::vector<CStsProtocolRecord> rows;
    ASSERT_TRUE(recorder.GetProtocol().GetRecords(rows));
    EXPECT_EQ(rows.size(), 1u);

    EXPECT_EQ(theLoadMessage(settings.settings(), CMessageList::typeInfo),
              QStringLiteral("Das Verzeichnis %1 kann nicht beschrieben werden; das Protokoll des Kurzzeitspeichers "
                             "wird in %2 geführt.")
                  .arg(settings.folder() + QLatin1Char('/'), QFileInfo(path).absolutePath()));
    recorder.Stop();
}

TEST_F(StsRecorderTest, AnErrorOnTheThreadIsQueuedAndTheMachineGoesOn)
{
    settings.settings().WriteIniString(QStringLiteral("Filename"), QStringLiteral("sub/x_%H.llo"), QStringLiteral("Trigger"));
    CStsRecorder recorder(document, clock);
    recorder.LoadSettings();
    recorder.SetPeriodMilliseconds(2);
    p.tools[0]->SetWord(41, 7);
    ASSERT_EQ(recorder.Start(RECORDING_NEW), 1);
    // Without this thread's events the box cannot come; the recorder still reaches its save and
    // goes past it into the follow-up, never waiting for the user.
    ASSERT_TRUE(WaitUntil([&] { return recorder.GetTriggerState() >= 2 && !recorder.IsRecording(); }, 20000,
                          Events::Queued));
    EXPECT_TRUE(messages.boxes().empty());
    ASSERT_TRUE(WaitUntil([&] { return !messages.boxes().empty(); }));
    setPolledWord(*p.tools[0], 41, 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.GetTriggerState() == 0 && recorder.IsRecording(); }));
    recorder.Stop();
    EXPECT_EQ(recorder.GetSavedCount(), 0);
    EXPECT_TRUE(QDir(settings.dataFolder()).entryList({QStringLiteral("*.llo")}).isEmpty());
}
