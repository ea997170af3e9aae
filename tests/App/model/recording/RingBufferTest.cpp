/*
 * Exercises CCyclicBuffer and CSTSCyclicBuffer, fixed-capacity rings of records that are kept in a
 * file, in memory without a file, or in an archive image. Records of two 16-bit values and a time
 * stamp are written with addRecords and read back with readAll, which turns each record into its k
 * so that cases compare plain integer lists. The tests cover the file layout against a fixture,
 * wrap-around, taking up or replacing existing files, file owners and modes, another program
 * cutting the file, reads by channel, the short-term window, and archive store and load, including
 * refused damaged images. Each test works in its own temporary folder.
 */
#include "Archive.h"
#include "ChildProcess.h"
#include "GatedFile.h"
#include "recording/CyclicBuffer.h"
#include "tree/ModelClasses.h"
#include "recording/STSCyclicBuffer.h"
#include "OtherUser.h"
#include "RecordingMessageService.h"
#include "ScopedEnvironment.h"
#include "WaitUntil.h"
#include "WriterRules.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

using namespace nb;
using nb::test::WaitUntil;

namespace {

// Yields an empty array when the fixture cannot be opened, so a missing fixture shows up as a
// failed comparison rather than a crash.
QByteArray ringFixture(const char* name)
{
    QFile file(QStringLiteral(NB_TEST_FIXTURES "/ring/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Stores value in host byte order at offset; memcpy avoids an unaligned int store. offset + 4 must
// not exceed bytes.size().
void putInt(QByteArray& bytes, int offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Record k of a two-value buffer, as the fixture has them.
std::vector<uint16_t> record(int k)
{
    // Record k holds 10k and 10k + 1. For example, k = 3 gives {30, 31}. readAll turns the first
    // value back into k and checks that the second is one more.
    return {uint16_t(10 * k), uint16_t(10 * k + 1)};
}

// Time stamps are 45000 + k. An empty range (last < first) adds nothing, which the zero-record
// wrap case relies on.
void addRecords(CCyclicBuffer& buffer, int first, int last)
{
    for (int k = first; k <= last; ++k)
        ASSERT_EQ(buffer.AddRecord(record(k).data(), 45000.0 + k), 1);
}

// Every record from the oldest on, as k (the first value / 10), with its time stamp checked.
std::vector<int> readAll(CCyclicBuffer& buffer)
{
    std::vector<int> ks;
    // Position -1 asks for the oldest record. Each successful call leaves position on the next
    // slot, and ReadNext returns 0 once it passes the newest.
    int position = -1;
    uint16_t words[2] = {};
    // length counts bytes: room for the two 16-bit values of one record.
    int length = sizeof words;
    double time = 0;
    while (buffer.ReadNext(position, words, &length, &time)) {
        const int k = words[0] / 10;
        EXPECT_EQ(words[1], words[0] + 1);
        EXPECT_DOUBLE_EQ(time, 45000.0 + k);
        ks.push_back(k);
        // Stops after 101 entries so that a ring which never reports its end cannot hang the test;
        // the oversized list then fails the comparison.
        if (ks.size() > 100)
            break;
    }
    return ks;
}

class RingBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterModelClasses();
        ASSERT_TRUE(m_dir.isValid());
    }
    // Every file a test uses lies in m_dir, which QTemporaryDir removes along with the fixture.
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(RingBufferTest, NewFileHasTheDocumentedLayout)
{
    // 72 = 36 + 3 × 12. The zero-capacity size shows a 36-byte header, and each of the three
    // records adds 12 bytes.
    EXPECT_EQ(CCyclicBuffer::GetFileSize(3, 2, 2), 72);
    EXPECT_EQ(CCyclicBuffer::GetFileSize(0, 2, 2), 36);

    CCyclicBuffer buffer;
    EXPECT_EQ(buffer.StorageKind(), CCyclicBuffer::STORAGE_NONE);
    ASSERT_EQ(buffer.Create(path("a.tmp"), 3, 2, 2, 0), 1);
    EXPECT_EQ(buffer.StorageKind(), CCyclicBuffer::STORAGE_FILE);
    EXPECT_EQ(buffer.GetFileName(), path("a.tmp"));
    // Five records in three slots wrap, so the file must equal the fixture, which holds the same
    // wrapped state.
    addRecords(buffer, 1, 5);
    // The same bytes as the fixture written from the layout by hand.
    EXPECT_EQ(readFile(path("a.tmp")).toHex(), ringFixture("n3c2.tmp").toHex());
}

TEST_F(RingBufferTest, RecordsWrapAround)
{
    struct Case {
        int added;
        int last;
        int count;
        std::vector<int> read;
    };
    // With capacity 3, record k lands in slot (k - 1) mod 3. After 5 records the newest, 5, is in
    // slot 1 and the reads give 3, 4, 5. After 7 records the newest is in slot 0. With nothing
    // added, last and count are both 0.
    const Case cases[] = {
        {0, 0, 0, {}},
        {1, 0, 1, {1}},
        {3, 2, 3, {1, 2, 3}}, // exactly full: the slot after the newest is the oldest
        {5, 1, 3, {3, 4, 5}},
        {7, 0, 3, {5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        CCyclicBuffer buffer;
        // An empty name keeps every case off disk, so the cases share no file.
        ASSERT_EQ(buffer.Create(QString(), 3, 2, 2, 0), 1);
        addRecords(buffer, 1, c.added);
        EXPECT_EQ(buffer.GetLast(), c.last);
        EXPECT_EQ(buffer.GetCount(), c.count);
        EXPECT_EQ(readAll(buffer), c.read);
    }
}

TEST_F(RingBufferTest, ReadNextTakesOnlyPositionsOfRecordsThatCount)
{
    CCyclicBuffer buffer;
    ASSERT_EQ(buffer.Create(QString(), 5, 2, 2, 0), 1);
    addRecords(buffer, 1, 3); // slots 0..2

    uint16_t words[2] = {};
    int length = sizeof words;
    for (int position : {3, 4, 5, -2, 99}) { // empty slots, the slot after the newest, outside
        int p = position;
        EXPECT_EQ(buffer.ReadNext(p, words, &length, nullptr), 0) << position;
        // A refused read leaves position as it was given.
        EXPECT_EQ(p, position);
    }
    // Position 1 reads slot 1, which holds record 2 (first value 20), and moves position on to
    // slot 2.
    int position = 1;
    ASSERT_EQ(buffer.ReadNext(position, words, &length, nullptr), 1);
    EXPECT_EQ(words[0], 20);
    EXPECT_EQ(position, 2);

    // Too little room: nothing is copied, but the record is there and length tells its size.
    uint16_t small[2] = {7, 7};
    // Two bytes are less than the record's 4. The time stamp of slot 0, record 1, is still
    // delivered.
    int smallLength = 2;
    double time = 0;
    position = 0;
    ASSERT_EQ(buffer.ReadNext(position, small, &smallLength, &time), 1);
    EXPECT_EQ(small[0], 7);
    EXPECT_EQ(smallLength, 4);
    EXPECT_DOUBLE_EQ(time, 45001.0);
}

TEST_F(RingBufferTest, FileOfTheSameShapeIsTakenUp)
{
    const QString file = path("dl0x1.tmp");
    // The fixture is a capacity-3, two-value image holding records 1 to 5. A mode-0 Create of the
    // same shape keeps it and reads 3, 4, 5.
    writeFile(file, ringFixture("n3c2.tmp"));
    {
        CCyclicBuffer buffer;
        ASSERT_EQ(buffer.Create(file, 3, 2, 2, 0), 1);
        EXPECT_EQ(readAll(buffer), (std::vector<int>{3, 4, 5}));
        // Record 6 overwrites slot 2, which holds the oldest record, 3, so the reopened buffer
        // reads 4, 5, 6.
        addRecords(buffer, 6, 6);
    }
    {
        // A restart continues the recording.
        CCyclicBuffer buffer;
        ASSERT_EQ(buffer.Create(file, 3, 2, 2, 0), 1);
        EXPECT_EQ(readAll(buffer), (std::vector<int>{4, 5, 6}));
        // Mode 1 starts anew.
        ASSERT_EQ(buffer.Create(file, 3, 2, 2, 1), 1);
        EXPECT_EQ(buffer.GetCount(), 0);
        addRecords(buffer, 1, 1);
    }
    {
        // Another shape replaces the file.
        CCyclicBuffer buffer;
        // Three values per record instead of two: the file is rewritten empty at the size
        // GetFileSize gives for the new shape.
        ASSERT_EQ(buffer.Create(file, 3, 3, 2, 0), 1);
        EXPECT_EQ(buffer.GetCount(), 0);
        EXPECT_EQ(readFile(file).size(), CCyclicBuffer::GetFileSize(3, 3, 2));
    }
}

TEST_F(RingBufferTest, DamagedFilesAreReplacedByNewOnes)
{
    const QByteArray golden = ringFixture("n3c2.tmp");
    // The damage offsets below assume this 72-byte image.
    ASSERT_EQ(golden.size(), 72);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    // Each case breaks one header field at offsets 0, 4, 8, 24 or 28, or breaks the length. For
    // capacity 3, last must lie within 0..2 and count within 0..3, so 3 and 4 are just out of
    // range.
    const Case cases[] = {
        {"header size", [](QByteArray& b) { putInt(b, 0, 35); }},
        {"data size", [](QByteArray& b) { putInt(b, 4, 13); }},
        {"file size", [](QByteArray& b) { putInt(b, 8, 73); }},
        {"last beyond the capacity", [](QByteArray& b) { putInt(b, 24, 3); }},
        {"negative last", [](QByteArray& b) { putInt(b, 24, -1); }},
        {"count above the capacity", [](QByteArray& b) { putInt(b, 28, 4); }},
        {"negative count", [](QByteArray& b) { putInt(b, 28, -5); }},
        {"file cut short", [](QByteArray& b) { b.chop(8); }},
        {"only part of a header", [](QByteArray& b) { b.truncate(20); }},
        {"empty file", [](QByteArray& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = golden;
        c.damage(bytes);
        const QString file = path("damaged.tmp");
        QFile::remove(file);
        writeFile(file, bytes);
        CCyclicBuffer buffer;
        ASSERT_EQ(buffer.Create(file, 3, 2, 2, 0), 1);
        EXPECT_EQ(buffer.StorageKind(), CCyclicBuffer::STORAGE_FILE);
        EXPECT_EQ(buffer.GetCount(), 0);
        EXPECT_TRUE(readAll(buffer).empty());
        addRecords(buffer, 1, 5);
        // A rejected file is rebuilt from scratch, so after records 1 to 5 it matches the fixture
        // byte for byte.
        EXPECT_EQ(readFile(file).toHex(), golden.toHex());
    }
}

TEST_F(RingBufferTest, AFileStillMappedIsNeverCutInPlace)
{
    const QString file = path("shared.tmp");
    CCyclicBuffer first;
    ASSERT_EQ(first.Create(file, 3, 2, 2, 0), 1);
    addRecords(first, 1, 2);
    // A new file of another shape under the same name leaves the first view intact.
    CCyclicBuffer second;
    // Capacity 1 with mode 1 puts a new file of GetFileSize(1, 2, 2) bytes at the name. first
    // keeps wrapping in its own copy: records 1 to 4 in three slots leave 2, 3, 4.
    ASSERT_EQ(second.Create(file, 1, 2, 2, 1), 1);
    EXPECT_EQ(readAll(first), (std::vector<int>{1, 2}));
    addRecords(first, 3, 4);
    EXPECT_EQ(readAll(first), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(readFile(file).size(), CCyclicBuffer::GetFileSize(1, 2, 2));

    // A file with a second name cannot be replaced without splitting the two: it is not cut in
    // place either, and the new buffer does without a file.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(path("second.tmp")).constData()), 0);
    CCyclicBuffer third;
    ASSERT_EQ(third.Create(file, 5, 1, 2, 1), 1);
    // With the file neither replaceable nor cut, third falls back to storage without a file, and
    // the file keeps the size of second's shape.
    EXPECT_EQ(third.StorageKind(), CCyclicBuffer::STORAGE_PAGING_FILE);
    EXPECT_EQ(readFile(file).size(), CCyclicBuffer::GetFileSize(1, 2, 2));
    // second's one-slot file still works: record 7 is written and read back.
    addRecords(second, 7, 7);
    EXPECT_EQ(readAll(second), (std::vector<int>{7}));
}

// A buffer file is made or taken up where a link of the user's own or root's leads; the user's
// own old file of another shape is replaced, keeping its read bits but no write bit of group or
// others.
TEST_F(RingBufferTest, BufferFilesFollowTheUsersOwnLinksAndNobodyElseMayWriteThem)
{
    const QString file = path("files/dl0x1.tmp");
    ASSERT_TRUE(QDir().mkpath(path("files")));
    {
        SCOPED_TRACE("a link of the running user's");
        const QString target = path("own-target");
        // The link target holds text of another shape. Create rewrites the target through the link
        // and leaves the link itself in place.
        nb::test::WriteWhole(target, "old contents", 0644);
        ASSERT_TRUE(QFile::link(target, file));
        CCyclicBuffer buffer;
        ASSERT_EQ(buffer.Create(file, 3, 2, 2, 0), 1);
        EXPECT_EQ(buffer.StorageKind(), CCyclicBuffer::STORAGE_FILE);
        addRecords(buffer, 1, 5);
        EXPECT_TRUE(QFileInfo(file).isSymLink());
        EXPECT_EQ(readFile(target).size(), CCyclicBuffer::GetFileSize(3, 2, 2));
        QFile::remove(file);
    }
    struct Kept {
        mode_t old;
        mode_t now;
    };
    // Read bits are kept, while group and other write bits and setuid or setgid are dropped. For
    // example, 04775 becomes 0755, 02770 becomes 0750 and 0666 becomes 0644.
    for (const Kept& c : {Kept{0640, 0640}, Kept{0604, 0604}, Kept{0666, 0644}, Kept{04775, 0755}, Kept{02770, 0750}}) {
        SCOPED_TRACE(::testing::Message() << "an old file of mode 0" << std::oct << c.old);
        nb::test::WriteWhole(file, "old contents", c.old);
        CCyclicBuffer buffer;
        ASSERT_EQ(buffer.Create(file, 3, 2, 2, 0), 1);
        EXPECT_EQ(buffer.StorageKind(), CCyclicBuffer::STORAGE_FILE);
        addRecords(buffer, 1, 5);
        // The old contents have another shape, so they are discarded, and five new records wrap to
        // 3, 4, 5.
        EXPECT_EQ(readAll(buffer), (std::vector<int>{3, 4, 5}));
        EXPECT_EQ(nb::test::StatOf(file).st_mode & 07777, c.now);
        QFile::remove(file);
    }
}

TEST_F(RingBufferTest, ANewBufferFileTakesTheUmaskButNobodyElseMayWriteIt)
{
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002), mode_t(0)}) {
        SCOPED_TRACE(mask);
        const nb::test::ScopedUmask umask(mask);
        const QString file = path("dl0x1.tmp");
        QFile::remove(file);
        CCyclicBuffer buffer;
        ASSERT_EQ(buffer.Create(file, 3, 2, 2, 0), 1);
        ASSERT_EQ(buffer.StorageKind(), CCyclicBuffer::STORAGE_FILE);
        // 0644 & ~mask gives 0644 for 022, 002 and 0, and 0600 for 077. Even a zero umask leaves
        // no group or other write bit.
        EXPECT_EQ(nb::test::StatOf(file).st_mode & 07777, 0644 & ~mask);
    }
}

// A recordings folder others may write too (DL_PATH on a shared folder): the user's own buffers
// from the last run are taken up with their records; a file of another user at a buffer's name is
// neither taken over nor replaced, and its buffer goes to the user's data folder (told once).
TEST_F(RingBufferTest, AnotherUsersFileAtABuffersNameIsNeverTakenOver)
{
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    const QString data = path("userdata");
    // A refused buffer is expected under the norvi folder of this XDG_DATA_HOME, inside the
    // temporary folder.
    const nb::test::ScopedEnvironmentVariable home("XDG_DATA_HOME", data);
    const bool asRoot = ::geteuid() == 0;
    // The other user reaches the shared folders.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    // As root, every ancestor folder must grant others execute so that the other user can reach
    // the shared folders; otherwise the test is skipped. Without root this loop does not run.
    for (QString up = m_dir.path(); asRoot && up != QStringLiteral("/") && !up.isEmpty(); up = QFileInfo(up).path()) {
        if ((nb::test::StatOf(up).st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << "another user cannot reach " << up.toStdString();
    }

    enum class Stranger { none, sameShape, otherShape, writableByAll, link };
    struct Case {
        const char* what;
        Stranger stranger;
    };
    const Case cases[] = {
        {"the user's own buffers only", Stranger::none},
        {"another user's buffer of the same shape", Stranger::sameShape},
        {"another user's file of another shape", Stranger::otherShape},
        {"another user's file that anyone may write", Stranger::writableByAll},
        {"another user's link", Stranger::link},
    };
    int folderNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Planting a file owned by another user takes root; without root only the no-stranger case
        // runs.
        if (c.stranger != Stranger::none && !asRoot) {
            std::cout << "skipped without root (another user's file needs chown): " << c.what << "\n";
            continue;
        }
        messages.clear();
        const QString folder = path("shared") + QString::number(++folderNumber);
        ASSERT_TRUE(QDir().mkpath(folder));
        // 01777 lets anyone create files here, and the sticky bit stops users from removing or
        // renaming files they do not own.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
        const QString own = folder + QStringLiteral("/dl0x1.tmp");
        const QString theirs = folder + QStringLiteral("/dl0x2.tmp");
        {
            // The last run: the user's own buffer holds records 1 to 5.
            CCyclicBuffer last;
            // Mode 1 starts the user's own buffer fresh; its five records leave 3, 4, 5 for the
            // next open.
            ASSERT_EQ(last.Create(own, 3, 2, 2, 1), 1);
            addRecords(last, 1, 5);
        }
        QByteArray strangers;
        if (c.stranger != Stranger::none) {
            // Made by the other user, in a process of theirs.
            const QByteArray name = QFile::encodeName(theirs);
            const QByteArray bytes = c.stranger == Stranger::otherShape ? QByteArray("not a buffer") : ringFixture("n3c2.tmp");
            const Stranger kind = c.stranger;
            // The lambda runs as kOtherUid/kOtherGid and returns 0 on success. With umask 0
            // nothing is masked at creation, and chmod then sets 0666 or 0644 outright.
            const int made = nb::test::RunAsUser(nb::test::kOtherUid, nb::test::kOtherGid, [&] {
                ::umask(0);
                if (kind == Stranger::link)
                    return ::symlink("/etc/passwd", name.constData()) == 0 ? 0 : 1;
                QFile file(theirs);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    return 1;
                file.close();
                return ::chmod(name.constData(), kind == Stranger::writableByAll ? 0666 : 0644) == 0 ? 0 : 1;
            });
            ASSERT_EQ(made, 0);
            // Keeps the other user's bytes so that the test can check later that they were not
            // altered.
            strangers = readFile(theirs);
        }

        CCyclicBuffer mine;
        ASSERT_EQ(mine.Create(own, 3, 2, 2, 0), 1);
        EXPECT_EQ(mine.StorageKind(), CCyclicBuffer::STORAGE_FILE);
        EXPECT_EQ(mine.GetFileName(), own);
        EXPECT_EQ(readAll(mine), (std::vector<int>{3, 4, 5}));
        CCyclicBuffer second;
        ASSERT_EQ(second.Create(theirs, 3, 2, 2, 0), 1);
        addRecords(second, 7, 8);
        EXPECT_EQ(readAll(second), (std::vector<int>{7, 8}));
        EXPECT_EQ(second.StorageKind(), CCyclicBuffer::STORAGE_FILE);
        if (c.stranger == Stranger::none) {
            EXPECT_EQ(second.GetFileName(), theirs);
            QCoreApplication::sendPostedEvents(); // notices are posted: those already posted are shown
            // The streamed operand is evaluated only when the expectation fails, so boxes()[0] is
            // read only when a box exists.
            EXPECT_TRUE(messages.boxes().empty()) << messages.boxes()[0].text.toStdString();
            continue;
        }
        // Theirs stays as it was, and theirs.
        EXPECT_EQ(readFile(theirs), strangers);
        EXPECT_EQ(nb::test::StatOf(theirs, false).st_uid, nb::test::kOtherUid);
        if (c.stranger != Stranger::link) {
            EXPECT_EQ(nb::test::StatOf(theirs, false).st_mode & 07777, c.stranger == Stranger::writableByAll ? 0666u : 0644u);
        }
        // The refused buffer lives at <XDG_DATA_HOME>/norvi/<shared folder name>/dl0x2.tmp, for
        // example userdata/norvi/shared2/dl0x2.tmp in the second case.
        const QString elsewhere = data + QStringLiteral("/norvi/") + QFileInfo(folder).fileName() + QStringLiteral("/dl0x2.tmp");
        EXPECT_EQ(second.GetFileName(), elsewhere);
        const struct stat st = nb::test::StatOf(elsewhere);
        EXPECT_EQ(st.st_uid, ::geteuid());
        // The replacement belongs to the running user and has no group or other write bit.
        EXPECT_EQ(st.st_mode & 022, 0u);
        // Told once, with both places.
        CCyclicBuffer third;
        // A second buffer at the same refused name, in another shape, must not raise a second
        // notice.
        ASSERT_EQ(third.Create(theirs, 2, 2, 2, 1), 1);
        ASSERT_TRUE(WaitUntil([&] { return !messages.boxes().empty(); }));
        QCoreApplication::sendPostedEvents(); // notices are posted: those already posted are shown
        // EXPECT_LE reports a duplicate notice without aborting, and ASSERT_EQ then guards the
        // index below.
        EXPECT_LE(messages.boxes().size(), 1u);
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text,
                  QStringLiteral("Die Datei %1 gehört einem anderen Benutzer oder darf von anderen beschrieben werden und "
                                 "wird nicht als Aufzeichnungspuffer verwendet; die Aufzeichnungen werden in %2 geführt.")
                      .arg(theirs, QFileInfo(elsewhere).absolutePath()));
    }
}

// Another program (truncate, cp) cuts or overwrites a buffer's file under the running recording:
// nothing ends the program; the user is told once, naming the file, and the recording goes on in
// memory.
TEST_F(RingBufferTest, ABufferFileCutByAnotherProgramIsToldAndTheRecordingGoesOn)
{
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    // other.tmp is a complete 72-byte image, so cp leaves a header of a different shape over the
    // 4000-slot buffer.
    writeFile(path("other.tmp"), ringFixture("n3c2.tmp"));
    struct Case {
        const char* what;
        QString program;
        QStringList arguments; // the buffer's file is added last
        enum { Read, Record, Count } first; // what touches the buffer first after the cut
    };
    const Case cases[] = {
        {"cut to nothing, then read", QStringLiteral("/usr/bin/truncate"), {QStringLiteral("-s"), QStringLiteral("0")}, Case::Read},
        {"cut to nothing, then recorded", QStringLiteral("/usr/bin/truncate"), {QStringLiteral("-s"), QStringLiteral("0")}, Case::Record},
        // A sampler asks whether the buffer is open before it records.
        {"cut to nothing, then counted", QStringLiteral("/usr/bin/truncate"), {QStringLiteral("-s"), QStringLiteral("0")}, Case::Count},
        {"cut inside its records", QStringLiteral("/usr/bin/truncate"), {QStringLiteral("-s"), QStringLiteral("5000")}, Case::Read},
        {"another buffer copied over it", QStringLiteral("/usr/bin/cp"), {path("other.tmp")}, Case::Read},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QString file = path("dl0x") + QString::number(++n) + QStringLiteral(".tmp");
        CCyclicBuffer buffer;
        // 4000 slots make the file 36 + 4000 × 12 = 48036 bytes, so truncating it to 5000 cuts
        // inside the records.
        ASSERT_EQ(buffer.Create(file, 4000, 2, 2, 1), 1);
        ASSERT_EQ(buffer.StorageKind(), CCyclicBuffer::STORAGE_FILE);
        addRecords(buffer, 1, 3999);

        // Another program.
        ASSERT_EQ(nb::test::RunChildProcess(c.program, QStringList(c.arguments) << file), 0);

        int position = -1;
        int count = 8000;
        std::vector<uint16_t> words(8000);
        // The first touch after the cut differs per case. In every case the damage is noticed
        // without ending the program, and a read returns 0.
        if (c.first == Case::Read)
            EXPECT_EQ(buffer.ReadChannel(0, position, words.data(), nullptr, &count, 1), 0);
        if (c.first == Case::Count)
            buffer.GetCount();
        // The buffer stays open, and the next record goes to memory. The 3999 earlier records are
        // gone, which leaves only record 4.
        EXPECT_EQ(buffer.IsOpen(), 1);
        EXPECT_EQ(buffer.AddRecord(record(4).data(), 45004.0), 1);
        EXPECT_EQ(buffer.StorageKind(), CCyclicBuffer::STORAGE_PAGING_FILE);
        EXPECT_EQ(readAll(buffer), (std::vector<int>{4}));
        ASSERT_TRUE(WaitUntil([&] { return !messages.boxes().empty(); }));
        EXPECT_EQ(messages.boxes()[0].text,
                  QStringLiteral("Die Aufzeichnungsdatei %1 wurde von einem anderen Programm gekürzt oder überschrieben; die "
                                 "Werte darin sind verloren. Die Aufzeichnung wird im Speicher fortgesetzt.")
                      .arg(file));
        // Other notices still queued are delivered before the count is checked, so a duplicate
        // would show here.
        QCoreApplication::sendPostedEvents(); // notices are posted: those already posted are shown
        EXPECT_LE(messages.boxes().size(), 1u);
    }
}

TEST_F(RingBufferTest, WithoutAFileTheBufferLivesInMemory)
{
    struct Case {
        QString name;
        int capacity;
        int values;
        int bytes;
        int result;
        bool open;
        int kind;
    };
    // An empty name or a missing folder gives memory storage. Capacity 0 succeeds but opens
    // nothing. Zero values, zero bytes, a negative capacity or an oversized shape make Create
    // return 0.
    const Case cases[] = {
        {QString(), 3, 2, 2, 1, true, CCyclicBuffer::STORAGE_PAGING_FILE},
        {path("missing/folder/dl0x1.tmp"), 3, 2, 2, 1, true, CCyclicBuffer::STORAGE_PAGING_FILE},
        {path("b.tmp"), 3, 2, 2, 1, true, CCyclicBuffer::STORAGE_FILE},
        {path("c.tmp"), 0, 2, 2, 1, false, CCyclicBuffer::STORAGE_NONE}, // nothing to hold
        {path("d.tmp"), 3, 0, 2, 0, false, CCyclicBuffer::STORAGE_NONE},
        {path("e.tmp"), 3, 2, 0, 0, false, CCyclicBuffer::STORAGE_NONE},
        {path("f.tmp"), -1, 2, 2, 0, false, CCyclicBuffer::STORAGE_NONE},
        {path("g.tmp"), 0x7FFFFFFF, 0x7FFF, 2, 0, false, CCyclicBuffer::STORAGE_NONE}, // too large
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(c.capacity));
        CCyclicBuffer buffer;
        EXPECT_EQ(buffer.Create(c.name, c.capacity, c.values, c.bytes, 0), c.result);
        EXPECT_EQ(buffer.IsOpen() != 0, c.open);
        EXPECT_EQ(buffer.StorageKind(), c.kind);
        if (c.open) {
            addRecords(buffer, 1, 4);
            // Four records in three slots leave 2, 3, 4.
            EXPECT_EQ(readAll(buffer), (std::vector<int>{2, 3, 4}));
        } else {
            // A closed buffer does nothing.
            EXPECT_EQ(buffer.AddRecord(record(1).data(), 1.0), 0);
            int position = -1;
            int count = 10;
            uint16_t data[10];
            // A closed buffer refuses even a read with null arguments.
            EXPECT_EQ(buffer.ReadNext(position, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(buffer.ReadChannel(0, position, data, nullptr, &count, 1), 0);
        }
    }
}

TEST_F(RingBufferTest, ReadChannelReadsValueGroups)
{
    // Three values per record: a one-word value, then a two-word value.
    CCyclicBuffer buffer;
    // Four slots of three 2-byte values. A channel c of width w covers values c to c + w - 1 of
    // each record.
    ASSERT_EQ(buffer.Create(QString(), 4, 3, 2, 0), 1);

    int position = -1;
    int count = 5;
    uint16_t data[16] = {};
    double times[8] = {};
    // On an empty buffer ReadChannel still succeeds, with count 0 and position left at -1.
    EXPECT_EQ(buffer.ReadChannel(1, position, data, times, &count, 2), 1); // empty
    EXPECT_EQ(count, 0);
    EXPECT_EQ(position, -1);

    // Records 3 to 6 sit in slots 2, 3, 0 and 1, so the newest is in slot 1.
    for (int k = 1; k <= 6; ++k) { // records 3..6 remain
        const uint16_t words[3] = {uint16_t(k), uint16_t(100 + k), uint16_t(200 + k)};
        buffer.AddRecord(words, 45000.0 + k);
    }

    // Everything from the oldest on.
    position = -1;
    count = 16;
    ASSERT_EQ(buffer.ReadChannel(1, position, data, times, &count, 2), 1);
    // count is in words: four records × width 2 = 8. There is one time stamp per record, and
    // position ends on slot 2.
    EXPECT_EQ(count, 8);
    EXPECT_EQ(std::vector<uint16_t>(data, data + 8), (std::vector<uint16_t>{103, 203, 104, 204, 105, 205, 106, 206}));
    EXPECT_EQ(std::vector<double>(times, times + 4), (std::vector<double>{45003, 45004, 45005, 45006}));
    EXPECT_EQ(position, 2); // the slot after the newest

    // Nothing new since: nothing read.
    count = 16;
    ASSERT_EQ(buffer.ReadChannel(1, position, data, times, &count, 2), 1);
    EXPECT_EQ(count, 0);

    // Only what arrived since the last read.
    const uint16_t seventh[3] = {7, 107, 207};
    // Record 7 replaces record 3 in slot 2. Channel 0 of width 1 yields 7, and position moves to
    // slot 3.
    buffer.AddRecord(seventh, 45007.0);
    count = 16;
    ASSERT_EQ(buffer.ReadChannel(0, position, data, times, &count, 1), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(position, 3);

    // The room of data limits the copy; the position still goes past the newest.
    position = -1;
    count = 5; // two records of width 2
    std::fill(std::begin(data), std::end(data), uint16_t(0xEEEE));
    ASSERT_EQ(buffer.ReadChannel(1, position, data, nullptr, &count, 2), 1);
    // Five words fit two whole width-2 records, 4 and 5, taken from the oldest. The fifth word
    // keeps its fill value, count becomes 4, and position still moves past the newest.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::vector<uint16_t>(data, data + 5), (std::vector<uint16_t>{104, 204, 105, 205, 0xEEEE}));
    EXPECT_EQ(position, 3);

    // Without data the count is the size of the channel.
    position = -1;
    count = 0;
    // With null data, count gives the words the whole channel needs: 4 records × 2 = 8.
    ASSERT_EQ(buffer.ReadChannel(1, position, nullptr, nullptr, &count, 2), 1);
    EXPECT_EQ(count, 8);

    // Values outside the record are refused.
    struct Bad {
        int channel;
        int width;
    };
    // Channel 3 or -1 lies outside the three values; channel 2 with width 2 and channel 0 with
    // width 4 run past the record's end; widths 0 and -1 are empty. Each returns 0 with count 0.
    for (const Bad& bad : {Bad{3, 1}, Bad{-1, 1}, Bad{2, 2}, Bad{0, 4}, Bad{0, 0}, Bad{1, -1}}) {
        position = -1;
        count = 16;
        EXPECT_EQ(buffer.ReadChannel(bad.channel, position, data, times, &count, bad.width), 0)
            << bad.channel << " " << bad.width;
        EXPECT_EQ(count, 0);
    }
}

TEST_F(RingBufferTest, ShortTermStorageCountsOnlyItsWindow)
{
    CSTSCyclicBuffer buffer;
    // Before Create there is no ring to limit, so GetActiveCapacity and OldestIndex stay 0.
    buffer.SetActiveCapacity(4); // no view yet: nothing happens
    EXPECT_EQ(buffer.GetActiveCapacity(), 0);
    EXPECT_EQ(buffer.OldestIndex(), 0);

    ASSERT_EQ(buffer.Create(QString(), 10, 1, 2, 0), 1);
    EXPECT_EQ(buffer.GetActiveCapacity(), 10);
    // Only the newest 4 of the 10 slots count. Records 1 to 7 fill slots 0 to 6, and the oldest
    // counted record, 4, is in slot 3.
    buffer.SetActiveCapacity(4);
    for (uint16_t k = 1; k <= 7; ++k)
        buffer.AddRecord(&k, 45000.0 + k);
    EXPECT_EQ(buffer.GetCount(), 4);
    EXPECT_EQ(buffer.GetLast(), 6);
    EXPECT_EQ(buffer.OldestIndex(), 3);
    std::vector<int> read;
    int position = -1;
    uint16_t word = 0;
    int length = 2;
    while (buffer.ReadNext(position, &word, &length, nullptr))
        read.push_back(word);
    EXPECT_EQ(read, (std::vector<int>{4, 5, 6, 7}));

    // A window above the capacity is clamped to 10. Widening does not bring back records that had
    // left the window, so count stays 4.
    buffer.SetActiveCapacity(12);
    EXPECT_EQ(buffer.GetActiveCapacity(), 10);
    EXPECT_EQ(buffer.GetCount(), 4);
    // Narrowing to 2 keeps records 6 and 7, so the oldest moves to slot 5. A negative window is
    // clamped to 0.
    buffer.SetActiveCapacity(2);
    EXPECT_EQ(buffer.GetActiveCapacity(), 2);
    EXPECT_EQ(buffer.GetCount(), 2);
    EXPECT_EQ(buffer.OldestIndex(), 5);
    buffer.SetActiveCapacity(-3);
    EXPECT_EQ(buffer.GetActiveCapacity(), 0);
    EXPECT_EQ(buffer.GetCount(), 0);
}

TEST_F(RingBufferTest, GoldenArchiveIsMappedFromItsFile)
{
    const QString file = path("buffers.bin");
    writeFile(file, ringFixture("buffers.bin"));

    // From a file, through the gate as a recording is read back or opened by name, the images
    // are mapped where they lie; from memory they are copied.
    enum class From { gate, namedFile, memory };
    for (From from : {From::gate, From::namedFile, From::memory}) {
        const bool fromFile = from != From::memory;
        SCOPED_TRACE(from == From::gate ? "gated file" : fromFile ? "named file" : "memory");
        QByteArray bytes = ringFixture("buffers.bin");
        QBuffer memory(&bytes);
        QFile disk(file);
        GatedFile gated;
        QIODevice* device = from == From::gate ? static_cast<QIODevice*>(&gated) : fromFile ? &disk : static_cast<QIODevice*>(&memory);
        if (from == From::gate)
            ASSERT_EQ(gated.open(file), FileGate::Refusal::None);
        else
            ASSERT_TRUE(device->open(QIODevice::ReadOnly));
        // The archive holds, in order, a logging buffer, a short-term buffer and a never-opened
        // buffer, with nothing after them.
        CArchive ar(device, CArchive::load);
        std::unique_ptr<CCyclicBuffer> logging(ar.ReadObjectAs<CCyclicBuffer>());
        std::unique_ptr<CSTSCyclicBuffer> sts(ar.ReadObjectAs<CSTSCyclicBuffer>());
        std::unique_ptr<CCyclicBuffer> empty(ar.ReadObjectAs<CCyclicBuffer>());
        ASSERT_TRUE(logging && sts && empty);
        EXPECT_EQ(ar.BytesLeft(), 0);
        ar.Close();
        // Archive and device are closed before the checks, so the images below must outlive the
        // device.
        device->close();

        EXPECT_TRUE(logging->IsOpen());
        EXPECT_TRUE(logging->IsReadOnly());
        // The file name appears in the process's mappings only when the images came from a file.
        EXPECT_EQ(readFile(QStringLiteral("/proc/self/maps")).contains(QFile::encodeName(file)), fromFile);
        // Loaded images are read-only and have no storage of their own, so AddRecord returns 0 and
        // the contents stay 3, 4, 5.
        EXPECT_EQ(logging->StorageKind(), CCyclicBuffer::STORAGE_NONE);
        EXPECT_EQ(readAll(*logging), (std::vector<int>{3, 4, 5}));
        // Read-only: nothing is written.
        EXPECT_EQ(logging->AddRecord(record(9).data(), 1.0), 0);
        EXPECT_EQ(readAll(*logging), (std::vector<int>{3, 4, 5}));

        EXPECT_EQ(sts->GetActiveCapacity(), 4);
        EXPECT_EQ(sts->OldestIndex(), 3);
        // On a loaded image, SetActiveCapacity leaves the count at 4.
        sts->SetActiveCapacity(1);
        EXPECT_EQ(sts->GetCount(), 4);
        int position = -1;
        int count = 10;
        uint16_t words[10] = {};
        double times[10] = {};
        ASSERT_EQ(sts->ReadChannel(0, position, words, times, &count, 1), 1);
        EXPECT_EQ(std::vector<uint16_t>(words, words + count), (std::vector<uint16_t>{104, 105, 106, 107}));
        EXPECT_DOUBLE_EQ(times[0], 45104.0);

        EXPECT_FALSE(empty->IsOpen());
    }
    // The file was only read.
    EXPECT_EQ(readFile(file), ringFixture("buffers.bin"));
}

TEST_F(RingBufferTest, StoredImageLoadsBack)
{
    CSTSCyclicBuffer original;
    // Same shape and window as the fixture's short-term buffer, but with values 1 to 7 and time
    // stamps from 45101.
    ASSERT_EQ(original.Create(path("s.tmp"), 10, 1, 2, 0), 1);
    original.SetActiveCapacity(4);
    for (uint16_t k = 1; k <= 7; ++k)
        original.AddRecord(&k, 45100.0 + k);
    CCyclicBuffer logging;
    ASSERT_EQ(logging.Create(path("l.tmp"), 3, 2, 2, 0), 1);
    addRecords(logging, 1, 5);
    CCyclicBuffer closed;

    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        CArchive ar(&out, CArchive::store);
        ar.WriteObject(&logging);
        ar.WriteObject(&original);
        ar.WriteObject(&closed);
        ar.Close();
    }
    // As the fixture, but for the short-term records, 101..107 there.
    const QByteArray expected = ringFixture("buffers.bin");
    EXPECT_EQ(bytes.size(), expected.size());
    // The 19-byte class record plus the 72-byte logging image must match, and so must the closing
    // 2 + 36 bytes of the closed buffer. Only the short-term image in between differs, in its
    // values.
    EXPECT_EQ(bytes.left(19 + 72).toHex(), expected.left(19 + 72).toHex());
    EXPECT_EQ(bytes.right(2 + 36).toHex(), expected.right(2 + 36).toHex());

    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    CArchive ar(&in, CArchive::load);
    std::unique_ptr<CCyclicBuffer> logging2(ar.ReadObjectAs<CCyclicBuffer>());
    std::unique_ptr<CSTSCyclicBuffer> sts2(ar.ReadObjectAs<CSTSCyclicBuffer>());
    std::unique_ptr<CCyclicBuffer> closed2(ar.ReadObjectAs<CCyclicBuffer>());
    // The loaded copies hold what the originals held, and the never-opened buffer stays closed.
    EXPECT_EQ(readAll(*logging2), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(sts2->GetCount(), 4);
    EXPECT_EQ(sts2->OldestIndex(), 3);
    EXPECT_EQ(sts2->GetActiveCapacity(), 4);
    EXPECT_FALSE(closed2->IsOpen());
}

TEST_F(RingBufferTest, DamagedArchivesAreRefused)
{
    const QByteArray golden = ringFixture("buffers.bin");
    // 19 bytes come before the logging image, so each field offset within that image is added to
    // header.
    constexpr int header = 2 + 2 + 2 + 13; // the class record of CCyclicBuffer
    // This is the offset of the short-term buffer's active-capacity field in the fixture; the
    // ASSERT before the loop confirms it before any case uses it.
    constexpr int stsActive = header + 72 + 6 + 16 + 36 + 20 + 80;
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        int cause;
    };
    // Broken fields fail with badIndex and a cut stream with endOfFile. Byte 2 holds the schema,
    // which reads as too old at 1 and as newer at 4. An active capacity of 11 exceeds the ten
    // slots.
    const Case cases[] = {
        {"header size", [](QByteArray& b) { putInt(b, header, 37); }, CArchiveException::badIndex},
        {"data size", [](QByteArray& b) { putInt(b, header + 4, 10); }, CArchiveException::badIndex},
        {"file size", [](QByteArray& b) { putInt(b, header + 8, 70); }, CArchiveException::badIndex},
        {"capacity", [](QByteArray& b) { putInt(b, header + 12, 4); }, CArchiveException::badIndex},
        {"huge capacity",
         [](QByteArray& b) {
             // 0xC0000024 = 36 + 12 × 0x10000000 and 0x40000000 = 4 × 0x10000000, so the sizes
             // agree with one another, but the file size does not fit a positive int32.
             putInt(b, header + 12, 0x10000000);
             putInt(b, header + 4, 0x40000000);
             putInt(b, header + 8, int32_t(0xC0000024u)); // beyond what a header can describe
         },
         CArchiveException::badIndex},
        {"values per record", [](QByteArray& b) { putInt(b, header + 16, 0); }, CArchiveException::badIndex},
        {"last", [](QByteArray& b) { putInt(b, header + 24, 3); }, CArchiveException::badIndex},
        {"count", [](QByteArray& b) { putInt(b, header + 28, 9); }, CArchiveException::badIndex},
        {"image cut short", [](QByteArray& b) { b.truncate(header + 60); }, CArchiveException::endOfFile},
        {"active capacity", [](QByteArray& b) { putInt(b, stsActive, 11); }, CArchiveException::badIndex},
        {"old schema", [](QByteArray& b) { b[2] = 1; }, CArchiveException::badSchema},
        {"newer schema", [](QByteArray& b) { b[2] = 4; }, CArchiveException::newerVersion},
    };
    ASSERT_EQ(golden.mid(stsActive, 4), QByteArray::fromHex("04000000"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = golden;
        c.damage(bytes);
        const QString file = path("damaged.bin");
        QFile::remove(file);
        writeFile(file, bytes);
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        CArchive ar(&in, CArchive::load);
        // Both objects are read so that damage in either image raises an exception; reaching FAIL
        // means the archive was accepted.
        try {
            std::unique_ptr<CCyclicBuffer> first(ar.ReadObjectAs<CCyclicBuffer>());
            std::unique_ptr<CSTSCyclicBuffer> second(ar.ReadObjectAs<CSTSCyclicBuffer>());
            FAIL() << "accepted";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.Cause(), c.cause);
            // The exception carries the name of the file behind the archive's device.
            EXPECT_EQ(e.FileName(), file);
        }
    }
}
