// Recordings of the plant tree: the devices' ring buffers, their files, samples and reads, and
// the sampler thread against the polling thread and a reader.
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValueArray.h"
#include "values/BaseValueMultitext.h"
#include "ModelTestSupport.h"
#include "ModulePath.h"
#include "WriterRules.h"
#include "TestPlant.h"
#include "recording/RecordTime.h"
#include "TestValues.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

// Settings whose data-logging folder is a temporary folder of the test.
class RecordingSettings : public PlantSettings {
public:
    // The logging folder is the test folder's "dl" plus the optional subfolder. Only "dl" itself
    // is created, so a subfolder such as "/missing" does not exist unless a test makes it. The
    // folder path is stored as DL_PATH under the Environment key, where the plant looks for it.
    explicit RecordingSettings(const QString& subfolder = QString())
    {
        m_folder = folder() + QStringLiteral("/dl") + subfolder;
        QDir().mkpath(folder() + QStringLiteral("/dl"));
        settings().RegistryKey().SetString(QStringLiteral("Environment"), QStringLiteral("DL_PATH"), m_folder);
    }
    // Removing the Environment key sends later tests back to the default recording folder.
    ~RecordingSettings() { settings().RegistryKey().DeleteSubkey(QStringLiteral("Environment")); }

    // With no subfolder, file("dl0x1.tmp") is <test folder>/dl/dl0x1.tmp.
    QString file(const char* name) const { return m_folder + QLatin1Char('/') + QLatin1String(name); }

private:
    QString m_folder;
};

// Recorded values of widths 1, 2 and 1 with ids 41, 42 and 45: records of four words.
void addRecordedValues(CBaseTool* tool)
{
    tool->GetRecordedValues().Add(new TestUint(41, VALUE_READABLE, tool));
    tool->GetRecordedValues().Add(new TestTwoWords(42, VALUE_READABLE, tool));
    tool->GetRecordedValues().Add(new TestUint(45, VALUE_READABLE, tool));
    // BuildRecordMaps places id 41 once, so a record holds four words: 41 at word 0, the two words
    // of 42 at 1 and 2, and 45 at 3.
    tool->GetRecordedValues().Add(new TestUint(41, VALUE_READABLE, tool)); // listed twice: placed once
    tool->BuildRecordMaps();
}

// Values that recording files can hold: one word each, ids 41 and 45.
void addStoredRecordedValues(CBaseTool* tool)
{
    for (uint16_t id : {41, 45}) {
        auto* value = new CBaseValueMultitext(id, VALUE_READABLE, tool);
        value->SetMask(0xFFFF);
        tool->GetRecordedValues().Add(value);
    }
    // Two one-word values give two-word records, with id 41 at word 0 and id 45 at word 1.
    tool->BuildRecordMaps();
}

void setWords(CBaseTool* tool, std::initializer_list<std::pair<int, uint16_t>> words)
{
    // All the words are set under one hold of the tool's lock, not one hold per word.
    SingleLock lock(tool->GetLock());
    for (const auto& [index, word] : words)
        tool->SetWord(index, word);
}

// A plant of machine M1 with tools A (device 1) and B (device 2) and machine M2 with tool C
// (device 1 again), each with the recorded values above.
struct RecordingPlant : TestPlant {
    // none adds no recorded values, transient adds the four of addRecordedValues, and stored adds
    // the two of addStoredRecordedValues.
    enum Values { none, transient, stored };
    explicit RecordingPlant(Values recorded = transient)
    {
        addMachine(QStringLiteral("M1"));
        addMachine(QStringLiteral("M2"));
        // Tools a and c both have device number 1, on different machines, so their file names have
        // to differ.
        a = addRecordingTool(0, 1, recorded);
        b = addRecordingTool(0, 2, recorded);
        c = addRecordingTool(1, 1, recorded);
    }
    CBaseTool* addRecordingTool(int machine, uint16_t deviceNr, Values recorded)
    {
        CBaseTool* tool = addTool(machine, deviceNr);
        if (recorded == transient)
            addRecordedValues(tool);
        else if (recorded == stored)
            addStoredRecordedValues(tool);
        return tool;
    }

    CBaseTool* a = nullptr;
    CBaseTool* b = nullptr;
    CBaseTool* c = nullptr;
};

// Only interval and span are set, and the other fields keep their defaults. As the tests show, a
// buffer holds span / interval + 1 records: info(2, 10) gives 6 and info(1, 49) gives 50.
RecordingBufferInfo info(int interval, int span)
{
    RecordingBufferInfo i;
    i.interval = interval;
    i.span = span;
    return i;
}

// The words of one recorded value over the whole recording.
std::vector<uint16_t> channel(const CBaseTool* tool, uint16_t id, int* widthOut = nullptr)
{
    int position = -1;
    int count = 0;
    int width = 0;
    // The first call passes no buffers and asks only for the count and width. position is reset to
    // -1 so that the second call reads from the start again.
    if (!tool->ReadRecordedChannel(id, position, nullptr, nullptr, &count, &width))
        return {};
    std::vector<uint16_t> words(size_t(count), 0);
    position = -1;
    if (!tool->ReadRecordedChannel(id, position, words.data(), nullptr, &count, &width))
        return {};
    // The second call can report fewer words than the first one counted, so the vector is cut to
    // the count it reports.
    words.resize(size_t(count));
    if (widthOut)
        *widthOut = width;
    return words;
}

} // namespace

TEST(RecordingTest, EveryDeviceRecordsIntoItsOwnFile)
{
    RecordingSettings settings;
    RecordingPlant p;
    EXPECT_EQ(p.a->GetRecordWords(), 4);

    RecordingBufferInfo setup = info(2, 10); // 6 records
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_REUSE, setup), 1);
    const qint64 fileSize = CCyclicBuffer::GetFileSize(6, 4, 2);
    // Two devices with the same number never share a file.
    for (const char* name : {"dl0x1.tmp", "dl0x2.tmp", "dl0x1_1.tmp"})
        EXPECT_EQ(QFileInfo(settings.file(name)).size(), fileSize) << name;
    // Tool c, the second device with number 1 in plant order, gets the file suffix _1.
    EXPECT_EQ(p.a->GetRecordingBuffer(RECORDING_DATALOG)->GetFileName(), settings.file("dl0x1.tmp"));
    EXPECT_EQ(p.c->GetRecordingBuffer(RECORDING_DATALOG)->GetFileName(), settings.file("dl0x1_1.tmp"));
    // Only data logging was set up, so the short-term storage buffer stays closed.
    EXPECT_FALSE(p.a->IsRecordingBufferOpen(RECORDING_STS));

    // Words 42 and 43 are the two words of value 42, so every record holds 0x1234, 0x5678 for it.
    setWords(p.a, {{41, 11}, {42, 0x1234}, {43, 0x5678}, {45, 15}});
    setWords(p.b, {{41, 21}});
    setWords(p.c, {{41, 31}});
    p.plant.TakeSample(RECORDING_DATALOG);
    setWords(p.a, {{41, 12}});
    // The second sample changes only a's id 41, so b records 21 twice and c records 31 twice.
    p.plant.TakeSample(RECORDING_DATALOG);

    int width = 0;
    EXPECT_EQ(channel(p.a, 41, &width), (std::vector<uint16_t>{11, 12}));
    EXPECT_EQ(width, 1);
    // A two-word value gives two words per record: 2 records × 2 = 4 words.
    EXPECT_EQ(channel(p.a, 42, &width), (std::vector<uint16_t>{0x1234, 0x5678, 0x1234, 0x5678}));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(channel(p.b, 41), (std::vector<uint16_t>{21, 21}));
    EXPECT_EQ(channel(p.c, 41), (std::vector<uint16_t>{31, 31}));

    // The files hold the records: a restart takes them up again.
    {
        CCyclicBuffer again;
        // Opening the same file again with the same capacity of 6 records of 4 words finds the 2
        // records already written.
        ASSERT_EQ(again.Create(settings.file("dl0x1_1.tmp"), 6, 4, 2, 0), 1);
        EXPECT_EQ(again.GetCount(), 2);
    }

    RecordingBufferInfo report = info(2, 10);
    ASSERT_EQ(p.plant.GetRecordingBufferInfo(RECORDING_DATALOG, report), 1);
    EXPECT_EQ(report.storageKind, CCyclicBuffer::STORAGE_FILE);
    EXPECT_EQ(report.maxCapacity, 6);
    EXPECT_EQ(report.maxCount, 2);
    // Three devices with one file each, all the same size.
    EXPECT_EQ(report.totalBytes, 3 * fileSize);

    // Mode 0 again keeps the records, mode 1 starts anew.
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_REUSE, setup), 1);
    // RECORDING_REUSE keeps b's 2 records, and RECORDING_NEW below empties the buffer.
    EXPECT_EQ(channel(p.b, 41).size(), 2u);
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, setup), 1);
    EXPECT_TRUE(channel(p.b, 41).empty());
}

TEST(RecordingTest, RecordsAndTheirValues)
{
    RecordingSettings settings;
    CBaseTool tool(nullptr);
    tool.SetDeviceNr(4);
    addRecordedValues(&tool);
    RecordingBufferInfo setup = info(1, 3);
    // Span 3 at interval 1 holds 4 records, so all three samples stay.
    ASSERT_EQ(tool.SetupRecordingBuffer(RECORDING_DATALOG, RECORDING_NEW, setup), 1);

    const double before = CurrentRecordTime();
    for (uint16_t n = 1; n <= 3; ++n) {
        setWords(&tool, {{41, n}, {42, uint16_t(100 + n)}, {43, uint16_t(200 + n)}, {45, uint16_t(300 + n)}});
        tool.TakeSample(RECORDING_DATALOG);
    }
    const double after = CurrentRecordTime();

    int position = -1;
    // The buffer is sized by maxRecordBytes, so it can hold any record.
    uint16_t record[CBaseTool::maxRecordBytes / 2] = {};
    const uint16_t* value = nullptr;
    // Starting from -1, this reads the first record into record and points value at the words of
    // the id inside it. The next call moves on to the second record, where 45 holds 302.
    ASSERT_EQ(tool.ReadNextRecordValue(RECORDING_DATALOG, position, 42, record, &value), 1);
    ASSERT_EQ(value, record + 1);
    EXPECT_EQ(value[0], 101);
    EXPECT_EQ(value[1], 201);
    EXPECT_EQ(record[3], 301);
    ASSERT_EQ(tool.ReadNextRecordValue(RECORDING_DATALOG, position, 45, record, &value), 1);
    EXPECT_EQ(*value, 302);
    // An unknown id returns 0.
    EXPECT_EQ(tool.ReadNextRecordValue(RECORDING_DATALOG, position, 99, record, &value), 0); // no such id

    position = -1;
    std::vector<double> stamps;
    // ReadNextRecord returns each record's time stamp and 0.0 after the last one, which ends the
    // loop.
    for (double t; (t = tool.ReadNextRecord(RECORDING_DATALOG, position)) != 0.0;)
        stamps.push_back(t);
    ASSERT_EQ(stamps.size(), 3u);
    for (double t : stamps) {
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
        // Stamps count days, so multiplying by 86400 gives seconds, which must be whole: 0.5 is
        // noon, 43200 seconds.
        const double seconds = t * 86400.0;
        EXPECT_NEAR(seconds, std::round(seconds), 1e-3); // whole seconds
    }

    int width = -1;
    int count = 10;
    position = -1;
    // An unknown id reads nothing and sets width and count to 0, although count came in as 10.
    EXPECT_EQ(tool.ReadRecordedChannel(99, position, record, nullptr, &count, &width), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(count, 0);
}

TEST(RecordingTest, ShortTermStorageWindow)
{
    RecordingSettings settings;
    RecordingPlant p;
    RecordingBufferInfo setup = info(0, 9); // an interval of 0 is taken as 1
    setup.stsHoldBack = 3;
    setup.stsWindow = 7;
    // Interval 1 and span 9 give a capacity of 10 records.
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_STS, RECORDING_NEW, setup), 1);
    EXPECT_EQ(setup.interval, 1);
    // Short-term storage files start with dl1 where data-logging files start with dl0; this file
    // is tool c's.
    EXPECT_TRUE(QFileInfo::exists(settings.file("dl1x1_1.tmp")));
    auto* sts = static_cast<CSTSCyclicBuffer*>(p.a->GetRecordingBuffer(RECORDING_STS));
    EXPECT_EQ(sts->GetCapacity(), 10);
    EXPECT_EQ(sts->GetActiveCapacity(), 10);

    // Hold-back mode with stsHoldBack 3 leaves 3 + 1 = 4 records active, so six samples keep only
    // 4.
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_STS, RECORDING_HOLD_BACK, setup), 1);
    EXPECT_EQ(sts->GetActiveCapacity(), 4);
    for (int n = 0; n < 6; ++n)
        p.plant.TakeSample(RECORDING_STS);
    EXPECT_EQ(sts->GetCount(), 4);
    // Window mode with stsWindow 7 leaves 7 + 1 = 8 records active.
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_STS, RECORDING_WINDOW, setup), 1);
    EXPECT_EQ(sts->GetActiveCapacity(), 8);
    // Modes 2 and 3 are for the short-term storage only.
    EXPECT_EQ(p.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_HOLD_BACK, setup), 0);
    EXPECT_EQ(p.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_WINDOW, setup), 0);

    RecordingBufferInfo report = info(1, 9);
    ASSERT_EQ(p.plant.GetRecordingBufferInfo(RECORDING_STS, report), 1);
    // maxCapacity reports the full 10 and maxCount the 4 records that hold-back kept.
    EXPECT_EQ(report.maxCapacity, 10);
    EXPECT_EQ(report.maxCount, 4);
    // Data logging has not been set up: its buffers are not created yet.
    report = info(1, 9);
    ASSERT_EQ(p.plant.GetRecordingBufferInfo(RECORDING_DATALOG, report), 1);
    EXPECT_EQ(report.storageKind, CCyclicBuffer::STORAGE_NONE);
}

TEST(RecordingTest, BuffersWithoutAFileAreReported)
{
    // A file where the folder should be: no buffer file can be made there, even as root.
    RecordingSettings settings(QStringLiteral("/missing"));
    {
        // Creates a file at dl/missing, so the recording folder cannot be made at that path.
        QFile blocker(QFileInfo(settings.file("x")).absolutePath());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    RecordingPlant p;
    RecordingBufferInfo setup = info(2, 10);
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_REUSE, setup), 1);
    RecordingBufferInfo report = info(2, 10);
    ASSERT_EQ(p.plant.GetRecordingBufferInfo(RECORDING_DATALOG, report), 1);
    // Without a file the buffer falls back to paging-file storage, and sampling still records into
    // it.
    EXPECT_EQ(report.storageKind, CCyclicBuffer::STORAGE_PAGING_FILE);
    p.plant.TakeSample(RECORDING_DATALOG);
    EXPECT_EQ(channel(p.b, 45).size(), 1u);
}

// The default recording folder "DL\" lies in the program's folder, made there when it is
// missing, whatever folder the program was started in: a "DL" link put in that folder leads
// nowhere.
TEST(RecordingTest, ARelativeRecordingFolderLiesInTheProgramsFolder)
{
    PlantSettings settings;
    QTemporaryDir program;
    QTemporaryDir started;
    QTemporaryDir elsewhere;
    // The program folder is one temporary folder, and the current folder is another that holds a
    // "DL" link to a third. The recording file must land under the program folder, and the link's
    // target must stay empty.
    const ModulePath::ScopedModuleDirectory programFolder(program.path());
    ASSERT_TRUE(QFile::link(elsewhere.path(), started.filePath(QStringLiteral("DL"))));
    const nb::test::ScopedCurrentFolder inStarted(started.path());
    ASSERT_TRUE(inStarted.changed());

    RecordingPlant p;
    RecordingBufferInfo setup = info(2, 10);
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, setup), 1);
    RecordingBufferInfo report = info(2, 10);
    ASSERT_EQ(p.plant.GetRecordingBufferInfo(RECORDING_DATALOG, report), 1);
    EXPECT_EQ(report.storageKind, CCyclicBuffer::STORAGE_FILE);
    EXPECT_EQ(p.a->GetRecordingFileName(0), program.filePath(QStringLiteral("DL/dl0x1.tmp")));
    EXPECT_TRUE(QFileInfo::exists(program.filePath(QStringLiteral("DL/dl0x1.tmp"))));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST(RecordingTest, PlantsWithoutToolsOrBuffers)
{
    RecordingSettings settings;
    {
        CBasePlant empty;
        RecordingBufferInfo i = info(2, 10);
        // These fields are set beforehand: a plant without tools leaves totalBytes 5 and
        // maxCapacity 3 untouched and still returns 1.
        i.totalBytes = 5;
        i.maxCapacity = 3;
        EXPECT_EQ(empty.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_REUSE, i), 1);
        EXPECT_EQ(empty.GetRecordingBufferInfo(RECORDING_DATALOG, i), 1);
        EXPECT_EQ(i.totalBytes, 5);
        EXPECT_EQ(i.maxCapacity, 3);
        EXPECT_EQ(i.storageKind, CCyclicBuffer::STORAGE_FILE);
    }
    {
        // A device without recorded values needs no buffer and does not stop the others.
        RecordingPlant p(RecordingPlant::none);
        // Only b gets recorded values, after the plant was built.
        addRecordedValues(p.b);
        RecordingBufferInfo i = info(2, 10);
        EXPECT_EQ(p.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_REUSE, i), 1);
        EXPECT_FALSE(p.a->IsRecordingBufferOpen(RECORDING_DATALOG));
        EXPECT_TRUE(p.b->IsRecordingBufferOpen(RECORDING_DATALOG));
        // Tool a gets no dl0x1.tmp, and the reported total below counts b's file only.
        EXPECT_FALSE(QFileInfo::exists(settings.file("dl0x1.tmp")));
        i = info(2, 10);
        EXPECT_EQ(p.plant.GetRecordingBufferInfo(RECORDING_DATALOG, i), 1);
        EXPECT_EQ(i.totalBytes, CCyclicBuffer::GetFileSize(6, 4, 2));
        EXPECT_EQ(i.storageKind, CCyclicBuffer::STORAGE_FILE);
        p.plant.TakeSample(RECORDING_DATALOG);
        EXPECT_EQ(channel(p.b, 41).size(), 1u);
    }
    {
        // A standard-value file holds no buffers: every recording operation declines.
        RecordingPlant p(RecordingPlant::stored);
        // A tree loaded from STDVALUES contents has no buffers, so setup and info return 0 and
        // sampling changes nothing.
        auto loaded = loadTree<CBasePlant>(storeTree(&p.plant, ARCHIVE_CONTENT_STDVALUES));
        ASSERT_TRUE(loaded);
        CBaseTool* tool = loaded->GetTools().GetTool(0);
        EXPECT_EQ(tool->GetRecordingBuffer(RECORDING_DATALOG), nullptr);
        EXPECT_EQ(tool->GetRecordingBuffer(RECORDING_STS), nullptr);
        RecordingBufferInfo i = info(2, 10);
        EXPECT_EQ(loaded->SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_REUSE, i), 0);
        EXPECT_EQ(loaded->GetRecordingBufferInfo(RECORDING_DATALOG, i), 0);
        loaded->TakeSample(RECORDING_DATALOG);
        int position = -1;
        EXPECT_EQ(tool->IsRecordingBufferOpen(RECORDING_DATALOG), 0);
        EXPECT_EQ(tool->ReadNextRecord(RECORDING_DATALOG, position), 0.0);
        EXPECT_TRUE(channel(tool, 41).empty());
    }
    {
        // A tree of a very old file has neither buffers nor record maps.
        auto old = loadTree<CBasePlant>(fixture("legacy_v3.bin"));
        ASSERT_TRUE(old);
        old->TakeSample(RECORDING_DATALOG);
        // Channel 0 of the old tree's first tool reads as empty after a sample.
        EXPECT_TRUE(channel(old->GetTools().GetTool(0), 0).empty());
    }
}

TEST(RecordingTest, RecordingFilesReadBackTheirBuffers)
{
    RecordingSettings settings;
    RecordingPlant p(RecordingPlant::stored);
    // Span 4 at interval 1 holds 5 records, so the seven data-logging samples keep the values 3 to
    // 7, and the short-term samples from n = 5 on keep 5 to 7.
    RecordingBufferInfo setup = info(1, 4);
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, setup), 1);
    ASSERT_EQ(p.plant.SetupRecordingBuffers(RECORDING_STS, RECORDING_NEW, setup), 1);
    for (uint16_t n = 1; n <= 7; ++n) {
        setWords(p.c, {{41, n}, {45, uint16_t(n * 2)}});
        p.plant.TakeSample(RECORDING_DATALOG);
        if (n > 4)
            p.plant.TakeSample(RECORDING_STS);
    }
    // Curve 0 points at c's second recorded value, id 45. After loading it must point at the
    // loaded tool's own value.
    p.plant.GetLineAttributes(0)->SetValue(p.c->GetRecordedValues().GetValue(1));

    struct Case {
        int32_t mask;
        std::vector<uint16_t> words41;
    };
    for (const Case& c : {Case{ARCHIVE_CONTENT_DATALOG, {3, 4, 5, 6, 7}}, Case{ARCHIVE_CONTENT_STS, {5, 6, 7}}}) {
        SCOPED_TRACE(c.mask);
        const QString path = settings.folder() + QStringLiteral("/recording.llo");
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            CContentArchive ar(&out, CArchive::store);
            // The content mask decides which of the two recordings goes into the file.
            ar.SetContentMask(c.mask);
            ar.WriteObject(&p.plant);
            ar.Close();
        }
        std::unique_ptr<CBasePlant> loaded;
        {
            QFile in(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            CContentArchive ar(&in, CArchive::load);
            loaded.reset(ar.ReadObjectAs<CBasePlant>());
            ar.Close();
        }
        ASSERT_TRUE(loaded);
        // Tool 2 is c, the third tool added.
        CBaseTool* tool = loaded->GetTools().GetTool(2);
        // Readers asking for data logging get the recording the tree holds.
        CCyclicBuffer* buffer = tool->GetRecordingBuffer(RECORDING_DATALOG);
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(buffer->IsReadOnly());
        // From an STS file, the data-logging and short-term requests return the same buffer; from
        // a data-logging file they do not.
        EXPECT_EQ(buffer == tool->GetRecordingBuffer(RECORDING_STS), c.mask == ARCHIVE_CONTENT_STS);
        EXPECT_EQ(channel(tool, 41), c.words41);
        EXPECT_EQ(loaded->GetLineAttributes(0)->GetValue(), tool->GetRecordedValues().GetValue(1));
        // A recording is not recorded into.
        loaded->TakeSample(RECORDING_DATALOG);
        EXPECT_EQ(channel(tool, 41), c.words41);
        // The file is mapped, so it is replaced, never rewritten in place, while the tree lives.
        QFile::remove(path);
        // Channel reads still give the same words after the file's name has been removed.
        EXPECT_EQ(channel(tool, 41), c.words41);
    }
}

TEST(RecordingTest, RecordTimesAreOleDates)
{
    struct Case {
        QDateTime time;
        double stamp;
    };
    // Days counted from 30 December 1899: 1 January 1900 is day 2, and 18:00 adds 0.75, giving
    // 2.75.
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(18, 0)), 2.75},
        {QDateTime(QDate(2023, 3, 15), QTime(12, 0)), 45000.5},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25}, // before the epoch the fraction counts up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString(Qt::ISODate).toStdString());
        EXPECT_DOUBLE_EQ(RecordTimeFromDateTime(c.time), c.stamp);
        EXPECT_EQ(DateTimeFromRecordTime(c.stamp), c.time);
    }
    // NaN and a stamp far out of range both give an invalid QDateTime.
    EXPECT_FALSE(DateTimeFromRecordTime(std::nan("")).isValid());
    EXPECT_FALSE(DateTimeFromRecordTime(1e12).isValid());
}

TEST(RecordingTest, SamplerAgainstPollerAndReader)
{
    RecordingSettings settings;
    CBaseTool tool(nullptr);
    tool.SetDeviceNr(9);
    addRecordedValues(&tool);
    RecordingBufferInfo setup = info(1, 49); // 50 records
    ASSERT_EQ(tool.SetupRecordingBuffer(RECORDING_DATALOG, RECORDING_NEW, setup), 1);

    // The polling thread writes the whole status block, one number in every word.
    class BlockDevice : public CDeviceAccess {
    public:
        int ReadInteger(int, int, int*) override { return 0; }
        int WriteInteger(int, int, int, int) override { return 0; }
        int ReadString(int, int, char*, int, int) override { return 0; }
        int WriteString(int, int, const char*, int, int) override { return 0; }
        int ReadBlock(int, int, uint16_t* words, int count) override
        {
            // Every block read fills all its words with one new number, so a record that mixes two
            // reads has unequal words.
            const uint16_t number = uint16_t(++m_counter);
            std::fill(words, words + count, number);
            return 0;
        }

    private:
        std::atomic<int> m_counter{0};
    } device;

    std::atomic<bool> stop{false};
    std::atomic<int> samples{0};
    std::thread poller([&] {
        while (!stop)
            tool.GetStatusBlock()->ReadValue(&device);
    });
    std::thread sampler([&] {
        while (!stop) {
            tool.TakeSample(RECORDING_DATALOG);
            ++samples;
        }
    });

    // Whole records: every word of one record comes from the same block read; the two-word
    // value read as a channel goes on from where the last read stopped.
    auto check = [&tool](int& position, int& checked) {
        uint16_t record[4];
        int length = sizeof record;
        int p = -1;
        int read = 0;
        // Reads every record from the start, and all four words must be equal. The count of 100000
        // ends the loop if reading never stops.
        while (tool.GetRecordingBuffer(RECORDING_DATALOG)->ReadNext(p, record, &length, nullptr)) {
            if (record[0] != record[1] || record[1] != record[2] || record[2] != record[3] || ++read > 100000)
                return false;
            ++checked;
        }
        uint16_t words[100];
        double times[50];
        int count = 100;
        int width = 0;
        // The channel read goes on from the position of the previous check. 100 words are room for
        // 50 two-word records, with one stamp each. The width must be 2, and the two words of each
        // pair must match.
        if (tool.ReadRecordedChannel(42, position, words, times, &count, &width) != 1 || width != 2)
            return false;
        for (int i = 0; i + 1 < count; i += 2) {
            if (words[i] != words[i + 1])
                return false;
        }
        // The stamps must never go backwards.
        for (int i = 1; i < count / 2; ++i) {
            if (times[i - 1] > times[i])
                return false;
        }
        return true;
    };
    int checked = 0;
    int position = -1;
    bool sound = true;
    // Checks repeat until the sampler has taken 3000 samples or a check fails.
    while (sound && samples < 3000)
        sound = check(position, checked);
    stop = true;
    poller.join();
    sampler.join();
    EXPECT_TRUE(sound);
    EXPECT_GT(checked, 0);
    // After so many samples the buffer is full, at its 50 records.
    EXPECT_EQ(tool.GetRecordingBuffer(RECORDING_DATALOG)->GetCount(), 50);
}
