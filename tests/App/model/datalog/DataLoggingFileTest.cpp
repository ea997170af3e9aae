// Recording files: the current schema byte for byte, the legacy schemas, refused files with
// their messages, the buffers each mode carries, and writing beside readers and the polling
// thread.
#include "ChildProcess.h"
#include "DatalogTestSupport.h"
#include "OtherUser.h"
#include "RecordingMessageService.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "WaitUntil.h"
#include "WriterRules.h"
#include "alarms/AlarmFiles.h"
#include "datalog/DataLoggingFile.h"
#include "datalog/WriterFile.h"
#include "recording/CyclicBuffer.h"
#include "recording/LineAttributes.h"
#include "values/BaseValueMultitext.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

struct Report {
    QString path;
    QString prompt;
    bool saving = false;
    unsigned defaultPromptId = 0;
};

// Collects the reports instead of showing them, with the prompt the box would show.
class ReportCollector {
public:
    ReportCollector()
        : m_scope([this](const QString& path, const CException& e, bool saving, unsigned promptId) {
              std::lock_guard lock(m_mutex);
              m_reports.push_back({path, RecordingFileReportText(path, e, saving, promptId), saving, promptId});
          })
    {
    }
    std::vector<Report> reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Report> m_reports;
    ScopedRecordingFileReporter m_scope;
};

RecordingBufferInfo spanAndInterval(int span, int interval)
{
    RecordingBufferInfo info;
    info.span = span;
    info.interval = interval;
    return info;
}

// A live plant of one device recording "Druck" (41) and "Menge" (50), both buffers set up.
struct LivePlant : TestPlant {
    LivePlant()
    {
        addMachine(QStringLiteral("M1"));
        tool = addTool(0, 3, QStringLiteral("G1"));
        for (uint16_t id : {41, 50}) {
            auto* value = new CBaseValueMultitext(id, VALUE_READABLE, tool);
            value->SetMask(0xFFFF);
            tool->GetRecordedValues().Add(value);
        }
        tool->BuildRecordMaps();
        RecordingBufferInfo info = spanAndInterval(9, 1);
        EXPECT_EQ(plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, info), 1);
        EXPECT_EQ(plant.SetupRecordingBuffers(RECORDING_STS, RECORDING_NEW, info), 1);
    }
    void sample(uint16_t n, int kind)
    {
        {
            SingleLock lock(tool->GetLock());
            tool->SetWord(41, n);
            tool->SetWord(50, uint16_t(n * 10));
        }
        plant.TakeSample(kind);
    }
    CBaseTool* tool = nullptr;
};

// Whether the file was written.
bool save(const QString& path, CRecordingDocument& document, int mode, const RecordingBufferInfo& info)
{
    bool written = false;
    WriteDataLoggingFile(path, document, mode, info, &written);
    return written;
}

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(DataLoggingFileTest, CurrentSchemaIsReadAndWrittenByteForByte)
{
    struct Case {
        const char* file;
        int32_t mode;
        int32_t span;
        std::vector<uint16_t> pressure; // id 41
        std::vector<uint16_t> amount;   // id 50
        bool stsBuffer;
    };
    const Case cases[] = {
        {"datalog_v2.llo", CWriterFile::MODE_DATALOG, 3, {2, 3, 4, 5}, {20, 30, 40, 50}, false},
        {"sts_v2.llo", CWriterFile::MODE_STS, 5, {1, 2, 3}, {10, 20, 30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DatalogSettings settings;
        ReportCollector reports;
        const QString source = settings.file(QStringLiteral("in.llo"));
        ASSERT_TRUE(QFile::copy(recordingFixture(c.file), source));
        std::unique_ptr<CWriterFile> recording = ReadDataLoggingFile(source);
        ASSERT_TRUE(recording);
        EXPECT_TRUE(reports.reports().empty());
        EXPECT_EQ(recording->GetMode(), c.mode);
        EXPECT_EQ(recording->GetSpan(), c.span);
        EXPECT_EQ(recording->GetInterval(), 1);
        EXPECT_FALSE(recording->IsBorrowed());

        CBasePlant* plant = recording->GetPlant();
        ASSERT_TRUE(plant);
        EXPECT_EQ(plant->GetName(), QStringLiteral("Anlage"));
        ASSERT_EQ(plant->GetTools().GetCount(), 1);
        const CBaseTool* tool = plant->GetTools().GetTool(0);
        EXPECT_EQ(tool->GetCaption(), QStringLiteral("M1 - G1"));
        std::vector<double> times;
        EXPECT_EQ(recordedWords(tool, 41, &times), c.pressure);
        EXPECT_EQ(recordedWords(tool, 50), c.amount);
        ASSERT_EQ(times.size(), c.pressure.size());
        EXPECT_DOUBLE_EQ(times.back(), 45000.5 + c.pressure.back() / 86400.0);
        // The recording is the file, mapped read-only; readers asking for data logging get it
        // in either mode.
        const CCyclicBuffer* buffer = tool->GetRecordingBuffer(RECORDING_DATALOG);
        ASSERT_TRUE(buffer);
        EXPECT_TRUE(buffer->IsReadOnly());
        EXPECT_TRUE(fileBytes(QStringLiteral("/proc/self/maps")).contains(QFile::encodeName(source)));
        EXPECT_EQ(tool->GetRecordingBuffer(RECORDING_STS) != nullptr, c.stsBuffer);
        EXPECT_EQ(plant->GetLineAttributes(0)->GetValue(), tool->GetRecordedValues().GetValue(1));

        // Written again from the tree read, it is the same file.
        TestDocument document(plant);
        bool written = false;
        const QString copy = settings.file(QStringLiteral("out.llo"));
        std::unique_ptr<CWriterFile> writer =
            WriteDataLoggingFile(copy, document, c.mode, spanAndInterval(c.span, 1), &written);
        EXPECT_TRUE(written);
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->IsBorrowed());
        EXPECT_EQ(writer->GetPlant(), plant);
        EXPECT_EQ(fileBytes(copy).toHex(), fileBytes(recordingFixture(c.file)).toHex());
        EXPECT_TRUE(reports.reports().empty());
    }
}

TEST(DataLoggingFileTest, OlderSchemasTakeIntervalAndSpanFromThePlant)
{
    struct Case {
        const char* file;
        QString plantName;
        int32_t interval;
        int32_t span;
    };
    const Case cases[] = {
        {"legacy_s0.llo", QStringLiteral("Alt"), 11, 22},   // WORDs 500 and 7 in the file
        {"legacy_s1.llo", QStringLiteral("Neun"), 5, 600}, // DWORDs 900 and 8 in the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DatalogSettings settings;
        ReportCollector reports;
        std::unique_ptr<CWriterFile> recording = ReadDataLoggingFile(recordingFixture(c.file));
        ASSERT_TRUE(recording);
        EXPECT_TRUE(reports.reports().empty());
        EXPECT_EQ(recording->GetPlant()->GetName(), c.plantName);
        EXPECT_EQ(recording->GetMode(), CWriterFile::MODE_DATALOG);
        EXPECT_EQ(recording->GetInterval(), c.interval);
        EXPECT_EQ(recording->GetSpan(), c.span);

        // Saved again it is a current file with the same header values.
        TestDocument document(recording->GetPlant());
        const QString path = settings.file(QStringLiteral("again.llo"));
        bool written = false;
        WriteDataLoggingFile(path, document, recording->GetMode(),
                             spanAndInterval(recording->GetSpan(), recording->GetInterval()), &written);
        ASSERT_TRUE(written);
        const QByteArray bytes = fileBytes(path);
        EXPECT_EQ(bytes.left(4).toHex(), QByteArray("ffff0200"));
        std::unique_ptr<CWriterFile> again = ReadDataLoggingFile(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetInterval(), c.interval);
        EXPECT_EQ(again->GetSpan(), c.span);
    }
}

TEST(DataLoggingFileTest, DamagedAndForeignFilesAreRefused)
{
    const QString unexpected = QStringLiteral("Unerwartetes Dateiformat.");
    struct Case {
        QString path;
        QString prompt; // "%1": the path
    };
    const Case cases[] = {
        {recordingFixture("newer_s3.llo"),
         QStringLiteral("Die Datei %1 wurde mit einer aktuelleren Version als die aktuelle Version erstellt.")},
        // A standard-value file holds a plant, not a recording.
        {QStringLiteral(NB_TEST_FIXTURES "/model/std_v12.bin"), unexpected},
        {recordingFixture("bad_width.llo"), unexpected},
        {recordingFixture("bad_offset.llo"), unexpected},
        {recordingFixture("bad_count.llo"), unexpected},
        {recordingFixture("bad_filesize.llo"), unexpected},
        {recordingFixture("bad_last.llo"), unexpected},
        {recordingFixture("bad_truncated.llo"), unexpected},
        {recordingFixture("bad_noplant.llo"), unexpected},
        {recordingFixture("bad_machine.llo"), unexpected},
        {recordingFixture("missing.llo"), QStringLiteral("Fehler beim Öffnen des Dokuments.")},
    };
    DatalogSettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ReportCollector reports;
        EXPECT_FALSE(ReadDataLoggingFile(c.path));
        const std::vector<Report> seen = reports.reports();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].path, c.path);
        EXPECT_FALSE(seen[0].saving);
        EXPECT_EQ(seen[0].defaultPromptId, 179u);
        EXPECT_TRUE(seen[0].prompt.startsWith(QString(c.prompt).replace(QStringLiteral("%1"), c.path)))
            << seen[0].prompt.toStdString();
    }
}

TEST(DataLoggingFileTest, ShortenedFilesAreRefused)
{
    DatalogSettings settings;
    const QByteArray whole = fileBytes(recordingFixture("datalog_v2.llo"));
    ASSERT_FALSE(whole.isEmpty());
    const QString path = settings.file(QStringLiteral("short.llo"));
    int accepted = 0;
    for (qsizetype length = 0; length < whole.size(); ++length) {
        // Every fourth length, and every one of the header values at the end.
        if (length % 4 != 0 && length < whole.size() - 16)
            continue;
        ReportCollector reports;
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(whole.left(length)), length);
        }
        if (ReadDataLoggingFile(path)) {
            ++accepted;
            ADD_FAILURE() << "accepted at " << length << " bytes";
        }
        if (reports.reports().size() != 1u)
            ADD_FAILURE() << "no single report at " << length << " bytes";
        if (accepted > 3)
            break;
    }
}

TEST(DataLoggingFileTest, TheModeChoosesTheBuffersAndTheContentMask)
{
    DatalogSettings settings;
    ReportCollector reports;
    LivePlant live;
    for (uint16_t n = 1; n <= 4; ++n)
        live.sample(n, RECORDING_DATALOG);
    for (uint16_t n = 7; n <= 8; ++n)
        live.sample(n, RECORDING_STS);

    struct Case {
        int mode;
        int32_t mask;
        std::vector<uint16_t> pressure;
        bool dataLogBuffer;
    };
    for (const Case& c : {Case{0, ARCHIVE_CONTENT_DATALOG, {1, 2, 3, 4}, true}, Case{1, ARCHIVE_CONTENT_STS, {7, 8}, false}}) {
        SCOPED_TRACE(c.mode);
        TestDocument document(&live.plant);
        const QString path = settings.file(QStringLiteral("mode%1.llo").arg(c.mode));
        bool written = false;
        // An interval and a span of 0 or below are written as 1.
        WriteDataLoggingFile(path, document, c.mode, spanAndInterval(-4, 0), &written);
        ASSERT_TRUE(written);
        const QByteArray bytes = fileBytes(path);
        // span, interval, mode: the last three DWORDs.
        const QByteArray tail = Bytes().dw(1).dw(1).dw(uint32_t(c.mode)).data;
        EXPECT_EQ(bytes.right(12).toHex(), tail.toHex());

        std::unique_ptr<CWriterFile> recording = ReadDataLoggingFile(path);
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->GetMode(), c.mode);
        const CBaseTool* tool = recording->GetPlant()->GetTools().GetTool(0);
        EXPECT_EQ(recordedWords(tool, 41), c.pressure);
        EXPECT_EQ(tool->GetRecordingBuffer(RECORDING_DATALOG) != tool->GetRecordingBuffer(RECORDING_STS), c.dataLogBuffer);

        // The plant stored the mask of the mode itself.
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        CContentArchive ar(&in, CArchive::load);
        std::unique_ptr<CObject> root(ar.ReadObject(CWriterFile::StaticRuntimeClass()));
        EXPECT_EQ(ar.GetContentMask(), c.mask);
    }
    EXPECT_TRUE(reports.reports().empty());
}

TEST(DataLoggingFileTest, ReplacingAFileLeavesItsReadersTheirRecording)
{
    DatalogSettings settings;
    ReportCollector reports;
    LivePlant live;
    TestDocument document(&live.plant);
    const QString path = settings.file(QStringLiteral("same.llo"));
    live.sample(1, RECORDING_DATALOG);
    ASSERT_TRUE(save(path, document, 0, spanAndInterval(9, 1)));
    std::unique_ptr<CWriterFile> first = ReadDataLoggingFile(path);
    ASSERT_TRUE(first);
    const ino_t before = inodeOf(path);

    live.sample(2, RECORDING_DATALOG);
    ASSERT_TRUE(save(path, document, 0, spanAndInterval(9, 1)));
    // A new file under the name; the mapped one was never cut or rewritten.
    EXPECT_NE(inodeOf(path), before);
    EXPECT_EQ(recordedWords(first->GetPlant()->GetTools().GetTool(0), 41), (std::vector<uint16_t>{1}));
    std::unique_ptr<CWriterFile> second = ReadDataLoggingFile(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(recordedWords(second->GetPlant()->GetTools().GetTool(0), 41), (std::vector<uint16_t>{1, 2}));
    EXPECT_TRUE(reports.reports().empty());
}

TEST(DataLoggingFileTest, FailedWritesAreReportedAndLeaveNoFile)
{
    DatalogSettings settings;
    LivePlant live;
    CBasePlant* none = nullptr;
    TestDocument withPlant(&live.plant);
    TestDocument withoutPlant(none);
    struct Case {
        CRecordingDocument* document;
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {&withPlant, settings.file(QStringLiteral("missing/folder.llo")), QStringLiteral("Die Datei oder der Ordner existiert nicht.")},
        {&withoutPlant, settings.file(QStringLiteral("noplant.llo")), QStringLiteral("Die Ursache ist nicht bekannt.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ReportCollector reports;
        bool written = true;
        std::unique_ptr<CWriterFile> writer =
            WriteDataLoggingFile(c.path, *c.document, 0, spanAndInterval(9, 1), &written);
        EXPECT_FALSE(written);
        // The root object comes back also after a failure; it does not own the plant.
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->GetPlant(), c.document->GetPlant());
        EXPECT_FALSE(QFile::exists(c.path));
        const std::vector<Report> seen = reports.reports();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].saving);
        // Which recording, and why.
        EXPECT_EQ(seen[0].prompt, QStringLiteral("Die Aufzeichnung %1 kann nicht gespeichert werden: %2").arg(c.path, c.reason));
    }
    EXPECT_EQ(QDir(settings.folder()).entryList(QDir::Files).filter(QStringLiteral(".llo")).size(), 0);
}

TEST(DataLoggingFileTest, AWorkerThreadQueuesItsReportAndGoesOn)
{
    DatalogSettings settings;
    RecordingMessageService boxes;
    ScopedMessageService service(&boxes);
    LivePlant live;
    TestDocument document(&live.plant);
    bool written = true;
    // Were the box shown or awaited on the worker, the join would never return.
    std::thread worker([&] {
        WriteDataLoggingFile(settings.file(QStringLiteral("missing/x.llo")), document, 1, spanAndInterval(9, 1), &written);
    });
    worker.join();
    EXPECT_FALSE(written);
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes().empty(); }));
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Die Aufzeichnung %1 kann nicht gespeichert werden: Die Datei oder der Ordner "
                                            "existiert nicht.")
                                 .arg(settings.file(QStringLiteral("missing/x.llo"))));
    EXPECT_EQ(shown[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
}

TEST(DataLoggingFileTest, ASavedWordImageIsOneMomentOfThePolledImage)
{
    DatalogSettings settings;
    ReportCollector reports;
    LivePlant live;
    TestDocument document(&live.plant);
    std::atomic<bool> stop{false};
    // The polling thread writes the whole image at once, every word the same number.
    std::thread poller([&] {
        for (uint16_t n = 1; !stop; ++n) {
            SingleLock lock(live.tool->GetLock());
            for (int i = 0; i < live.tool->GetWordImageSize(); ++i)
                live.tool->SetWord(i, n);
        }
    });
    const QString path = settings.file(QStringLiteral("polled.llo"));
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(save(path, document, 0, spanAndInterval(9, 1)));
        std::unique_ptr<CWriterFile> recording = ReadDataLoggingFile(path);
        ASSERT_TRUE(recording);
        const CBaseTool* tool = recording->GetPlant()->GetTools().GetTool(0);
        SingleLock lock(tool->GetLock());
        const uint16_t first = tool->GetWord(0);
        for (int i = 1; i < tool->GetWordImageSize(); ++i)
            ASSERT_EQ(tool->GetWord(i), first) << "round " << round << ", word " << i;
    }
    stop = true;
    poller.join();
    EXPECT_TRUE(reports.reports().empty());
}

// A recording is written where a link of the user's own or root's leads and never where another
// user's link does; a replaced recording keeps its owner, group and permissions.
TEST(DataLoggingFileTest, SavingFollowsNoStrangersLinkAndKeepsOwnerAndMode)
{
    DatalogSettings settings;
    ReportCollector reports;
    LivePlant live;
    TestDocument document(&live.plant);
    live.sample(1, RECORDING_STS);
    ExpectWriterRules(QStringLiteral("sts.llo"), [&document](const QString& path) {
        return save(path, document, 1, spanAndInterval(9, 1)) && IsRecordingFile(QFileInfo(path).canonicalFilePath());
    });
}

// A new recording has the permissions the umask leaves, whatever they are.
TEST(DataLoggingFileTest, ANewRecordingTakesTheUmask)
{
    DatalogSettings settings;
    ReportCollector reports;
    LivePlant live;
    TestDocument document(&live.plant);
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        const ScopedUmask umask(mask);
        const QString path = settings.file(QStringLiteral("new%1.llo").arg(mask));
        ASSERT_TRUE(save(path, document, 0, spanAndInterval(9, 1)));
        EXPECT_EQ(StatOf(path).st_mode & 07777, 0666 & ~mask);
    }
    EXPECT_TRUE(reports.reports().empty());
}

// Where a recording cannot be replaced by a new file (here: a second name for it), it is written in
// place: a reader of it keeps its records whole, since a file with two names is read into memory.
TEST(DataLoggingFileTest, ARecordingWrittenInPlaceLeavesItsReaderItsRecords)
{
    DatalogSettings settings;
    ReportCollector reports;
    LivePlant live;
    TestDocument document(&live.plant);
    const QString path = settings.file(QStringLiteral("long.llo"));
    for (uint16_t n = 1; n <= 9; ++n)
        live.sample(n, RECORDING_DATALOG);
    ASSERT_TRUE(save(path, document, 0, spanAndInterval(9, 1)));
    const QString second = settings.file(QStringLiteral("second.llo"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
    std::unique_ptr<CWriterFile> reader = ReadDataLoggingFile(path);
    ASSERT_TRUE(reader);
    const ino_t inode = inodeOf(path);

    // Another plant's recording, shorter.
    LivePlant small;
    TestDocument shorter(&small.plant);
    small.sample(42, RECORDING_STS);
    EXPECT_TRUE(save(path, shorter, 1, spanAndInterval(1, 1)));
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_EQ(ReadWhole(second), ReadWhole(path));
    EXPECT_EQ(recordedWords(reader->GetPlant()->GetTools().GetTool(0), 41),
              (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::unique_ptr<CWriterFile> again = ReadDataLoggingFile(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(recordedWords(again->GetPlant()->GetTools().GetTool(0), 41), (std::vector<uint16_t>{42}));
    EXPECT_TRUE(reports.reports().empty());
}

// Another program (truncate, cp) cuts or overwrites a recording the program shows: nothing ends
// the program. The user's own file, mapped, is told once and read no more; a file others may
// write (or of another user) was read into memory and keeps its records.
TEST(DataLoggingFileTest, ARecordingReadBackSurvivesItsFileBeingCut)
{
    enum class Owner { user, userGroupWritable, other };
    struct Case {
        const char* what;
        Owner owner;
        bool copyOver; // cp of another recording, else truncate to nothing
        bool kept;     // the reader keeps its records
    };
    const Case cases[] = {
        {"the user's own, cut to nothing", Owner::user, false, false},
        {"the user's own, another recording copied over it", Owner::user, true, false},
        {"the user's own, writable by the group, cut to nothing", Owner::userGroupWritable, false, true},
        {"another user's, cut to nothing", Owner::other, false, true},
        {"another user's, another recording copied over it", Owner::other, true, true},
    };
    DatalogSettings settings;
    ReportCollector reports;
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    LivePlant live;
    TestDocument document(&live.plant);
    for (uint16_t n = 1; n <= 9; ++n)
        live.sample(n, RECORDING_DATALOG);
    LivePlant small;
    TestDocument shorter(&small.plant);
    const QString other = settings.file(QStringLiteral("other.llo"));
    ASSERT_TRUE(save(other, shorter, 0, spanAndInterval(1, 1)));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner == Owner::other && ::geteuid() != 0) {
            std::cout << "skipped without root (another user's file needs chown): " << c.what << "\n";
            continue;
        }
        messages.clear();
        const QString path = settings.file(QStringLiteral("shown%1.llo").arg(++n));
        ASSERT_TRUE(save(path, document, 0, spanAndInterval(9, 1)));
        if (c.owner == Owner::other)
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUid, kOtherGid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.owner == Owner::user ? 0644 : 0664), 0);
        std::unique_ptr<CWriterFile> shown = ReadDataLoggingFile(path);
        ASSERT_TRUE(shown);
        const CBaseTool* tool = shown->GetPlant()->GetTools().GetTool(0);
        const std::vector<uint16_t> all{1, 2, 3, 4, 5, 6, 7, 8, 9};
        ASSERT_EQ(recordedWords(tool, 41), all);

        // Another program.
        if (c.copyOver)
            ASSERT_EQ(RunChildProcess(QStringLiteral("/usr/bin/cp"), {other, path}), 0);
        else
            ASSERT_EQ(RunChildProcess(QStringLiteral("/usr/bin/truncate"), {QStringLiteral("-s"), QStringLiteral("0"), path}), 0);

        EXPECT_EQ(recordedWords(tool, 41), c.kept ? all : std::vector<uint16_t>{});
        EXPECT_EQ(recordedWords(tool, 50).empty(), !c.kept);
        if (c.kept) {
            QCoreApplication::sendPostedEvents(); // notices are posted: those already posted are shown
            EXPECT_TRUE(messages.boxes().empty());
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return !messages.boxes().empty(); }));
        EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Die Aufzeichnung %1 kann nicht mehr gelesen werden: die Datei "
                                                           "wurde von einem anderen Programm gekürzt oder überschrieben.")
                                                .arg(path));
        // Once, however often it is read.
        EXPECT_TRUE(recordedWords(tool, 41).empty());
        QCoreApplication::sendPostedEvents(); // notices are posted: those already posted are shown
        EXPECT_LE(messages.boxes().size(), 1u);
        // Read again, it is what the file holds now.
        std::unique_ptr<CWriterFile> again = ReadDataLoggingFile(path);
        EXPECT_EQ(again != nullptr, c.copyOver);
    }
    // Everything refused was refused by the read again of a file cut to nothing.
    for (const Report& report : reports.reports())
        EXPECT_FALSE(report.saving);
}

// A member of the group saves over the group's recording in the group's folder (root:users 0664 in
// a folder root:users 0775): the recording is written, keeping its owner, group and mode; a new
// file of the member's could not be given them, so it is written in place.
TEST(DataLoggingFileTest, AGroupMemberSavesOverTheGroupsRecording)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const group* users = ::getgrnam("users");
    if (!users)
        GTEST_SKIP() << "the system has no group 'users'";
    const gid_t usersGid = users->gr_gid;
    const char* member = "nbrecmember";
    if (!::getpwnam(member)) {
        const int rc = std::system("useradd -M -N -g users -s /usr/sbin/nologin nbrecmember >/dev/null 2>&1");
        (void)rc;
    }
    const passwd* account = ::getpwnam(member);
    if (!account)
        GTEST_SKIP() << "no plain user in group 'users' can be made here (useradd failed)";
    const uid_t uid = account->pw_uid;

    DatalogSettings settings;
    ReportCollector reports;
    LivePlant live;
    TestDocument document(&live.plant);
    for (uint16_t n = 1; n <= 4; ++n)
        live.sample(n, RECORDING_DATALOG);

    // A folder the member reaches: every folder above it must let others pass.
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/groupXXXXXX"));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    for (QString up = base.path(); up != QStringLiteral("/") && !up.isEmpty(); up = QFileInfo(up).path()) {
        struct stat info {};
        if (::stat(QFile::encodeName(up).constData(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << "another user cannot reach " << up.toStdString();
    }
    const QString folder = base.path() + QStringLiteral("/gruppe");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, usersGid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    const QString path = folder + QStringLiteral("/shared.llo");
    ASSERT_TRUE(save(path, document, 0, spanAndInterval(9, 1)));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, usersGid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);

    // This instance shows the group's recording while a member's instance saves over it in place.
    std::unique_ptr<CWriterFile> shown = ReadDataLoggingFile(path);
    ASSERT_TRUE(shown);
    const std::vector<uint16_t> before{1, 2, 3, 4};
    ASSERT_EQ(recordedWords(shown->GetPlant()->GetTools().GetTool(0), 41), before);

    for (uint16_t n = 5; n <= 7; ++n)
        live.sample(n, RECORDING_DATALOG);
    const int result = RunAsUser(uid, usersGid, [&] { return save(path, document, 0, spanAndInterval(9, 1)) ? 0 : 1; },
                                 {usersGid});
    EXPECT_EQ(result, 0);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, usersGid);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    std::unique_ptr<CWriterFile> again = ReadDataLoggingFile(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(recordedWords(again->GetPlant()->GetTools().GetTool(0), 41), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7}));
    // The one shown keeps what it read.
    EXPECT_EQ(recordedWords(shown->GetPlant()->GetTools().GetTool(0), 41), before);
    EXPECT_TRUE(reports.reports().empty());
}
