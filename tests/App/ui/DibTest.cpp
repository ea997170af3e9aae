/*
 * Tests for CDib, which attaches bitmap files and draws them, and for PrintDibFile, which draws a
 * bitmap file into a painter's rectangle. The fixture bitmaps hold pixels given by the formulas
 * below, so each attached picture is checked pixel by pixel against them. Broken fixtures must
 * leave the dib empty and raise exactly one format message. Paths that cannot be read must raise
 * the open message. Other tests cover the decode limit, judging a file by its header before
 * reading the rest, drawing, and printing. DibTest installs the message texts, and a recording
 * message service catches every box for the whole test.
 */
#include "Dib.h"
#include "PrintDibFile.h"
#include "UiTestSupport.h"
#include "RecordingMessageService.h"
#include "Watchdog.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace nb;
using namespace nb::test;

namespace {

// Builds the path under the fixtures directory and does not check that the file exists, so missing
// files are tested through this helper too.
QString fixture(const char* name)
{
    return QStringLiteral(NB_TEST_FIXTURES "/bitmaps/") + QLatin1String(name);
}

// The pixel formulas the fixture script writes (top-down coordinates).
QRgb pal(int i)
{
    // Each channel is masked into 0..255, so the blue term wraps once i*13 passes 255. For
    // example, pal(5) is (185, 216, 190).
    return qRgb((i * 37) & 255, (i * 91 + 17) & 255, (255 - i * 13) & 255);
}
// For example, index(1, 1, 7) gives 8 % 7 = 1.
int index(int x, int y, int n)
{
    return (x * 3 + y * 5) % n;
}
// For example, trueColour(1, 0) gives (50, 20, 30).
QRgb trueColour(int x, int y)
{
    return qRgb((x * 40 + 10) & 255, (y * 60 + 20) & 255, ((x + y) * 25 + 5) & 255);
}
// Shifts the value to the top of a byte and ORs in copies shifted right until all eight bits are
// filled. For bits 5, 31 becomes 248 | 7 = 255, and 1 becomes 8.
int widen(int v, int bits)
{
    int out = 0;
    for (int filled = 0; filled < 8; filled += bits)
        out |= (v << (8 - bits)) >> filled;
    return out & 255;
}
// A 16-bit pixel: red and blue have 5 bits each, and green has greenBits bits (6 for 5-6-5, 5 for
// 5-5-5). Each channel is widened to 8 bits the way CDib is expected to widen it.
QRgb sixteen(int x, int y, int greenBits)
{
    return qRgb(widen((x * 7 + 3) & 31, 5), widen((y * 13 + 5) & ((1 << greenBits) - 1), greenBits),
                widen((x + y * 3) & 31, 5));
}
// The rows are captured by value, so the returned function owns them. rows[y][x] is the palette
// index of the pixel, with the top row first.
std::function<QRgb(int, int)> fromRows(std::vector<std::vector<int>> rows)
{
    return [rows](int x, int y) { return pal(rows[size_t(y)][size_t(x)]); };
}

// What a fixture that must attach should report. colorEntries is 0 for files without a colour
// table.
struct Good {
    const char* file;
    int width, height, bitCount, colorEntries;
    std::function<QRgb(int, int)> pixel;
};

std::vector<Good> goodFiles()
{
    // Gives, for a palette of n entries, the colour of pixel (x, y) as pal(index(x, y, n)).
    auto palette = [](int n) { return [n](int x, int y) { return pal(index(x, y, n)); }; };
    return {
        {"mono.bmp", 9, 3, 1, 2, palette(2)},
        {"pal4.bmp", 5, 4, 4, 16, palette(16)},
        {"pal8.bmp", 3, 2, 8, 256, palette(256)},
        {"pal8_used.bmp", 4, 3, 8, 7, palette(7)},
        {"core8.bmp", 4, 2, 8, 256, palette(256)},
        {"rgb24.bmp", 3, 2, 24, 0, trueColour},
        {"rgb24_topdown.bmp", 5, 3, 24, 0, trueColour},
        {"rgb24_gap.bmp", 3, 2, 24, 0, trueColour},
        {"rgb24_sizeimage.bmp", 3, 2, 24, 0, trueColour},
        {"rgb32.bmp", 3, 2, 32, 0, trueColour},
        {"v5_rgb24.bmp", 4, 2, 24, 0, trueColour},
        {"v4_bf32.bmp", 3, 2, 32, 0, trueColour},
        {"core24.bmp", 2, 2, 24, 0, trueColour},
        {"bf565.bmp", 4, 2, 16, 0, [](int x, int y) { return sixteen(x, y, 6); }},
        {"rgb555.bmp", 3, 2, 16, 0, [](int x, int y) { return sixteen(x, y, 5); }},
        {"rle8.bmp", 6, 3, 8, 4, fromRows({{0, 0, 3, 3, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 2, 3, 1}})},
        {"rle4.bmp", 5, 2, 4, 16, fromRows({{3, 4, 5, 7, 7}, {1, 2, 1, 2, 1}})},
        // Runs past the row end are cut there; a jump out of the image and a literal run cut
        // off by the end of the data end the decoding.
        {"rle8_overrun.bmp", 4, 2, 8, 4, fromRows({{0, 0, 0, 0}, {1, 1, 1, 1}})},
    };
}

// Fixtures that every attach must refuse. The PrintDibFile test below refuses the same list.
const char* const kBrokenFiles[] = {
    "text.bmp",          "short.bmp",           "trunc_header.bmp",     "trunc_bits.bmp",
    "trunc_palette.bmp", "bad_header_size.bmp", "zero_width.bmp",       "neg_width.bmp",
    "zero_height.bmp",   "min_height.bmp",      "huge.bmp",             "huge_rle.bmp",
    "bad_bitcount.bmp",  "bad_compression.bmp", "rle_bitcount.bmp",     "rle_topdown.bmp",
    "rle_size_past_end.bmp", "bad_offbits.bmp", "offbits_past_end.bmp", "clrused_too_many.bmp",
    "bf_masks_missing.bmp",
};

// Colours are compared by their "#rrggbb" names, which ignores alpha and keeps failure messages
// readable. An ASSERT failure returns only from this helper, so the caller goes on to the next
// file.
void expectPixels(const QImage& image, const Good& g)
{
    ASSERT_EQ(image.size(), QSize(g.width, g.height)) << g.file;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            ASSERT_EQ(QColor(image.pixel(x, y)).name().toStdString(), QColor(g.pixel(x, y)).name().toStdString())
                << g.file << " at " << x << "," << y;
}

// A white background, so any pixel that a draw leaves untouched can be told apart from a drawn
// one.
QImage whiteCanvas(int w, int h)
{
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    return canvas;
}

// Shares the recorded boxes and the two message texts (each with a %1 for the path) with every
// DibTest.
class DibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The texts are registered under CDib's ids, so the tests can compare whole message texts.
        texts.string(CDib::IDS_BITMAP_OPEN_FAILED, QString::fromUtf8("Bitmap-Datei '%1' kann nicht geöffnet werden !"))
            .string(CDib::IDS_BITMAP_BAD_FORMAT, QString::fromUtf8("Bitmap-Datei '%1' hat ein falsches Format !"))
            .install();
    }
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    LanguageTexts texts;
};

} // namespace

TEST_F(DibTest, AttachesEveryKindOfBitmap)
{
    // A fresh CDib for each file, so no file's state leaks into the next.
    for (const Good& g : goodFiles()) {
        CDib dib;
        ASSERT_EQ(dib.AttachMapFile(fixture(g.file), 1), 1) << g.file;
        EXPECT_EQ(dib.GetImageSize(), QSize(g.width, g.height)) << g.file;
        EXPECT_EQ(dib.GetBitCount(), g.bitCount) << g.file;
        EXPECT_EQ(dib.GetColorTableEntries(), g.colorEntries) << g.file;
        // The palette has as many colours as the colour table has entries, 0 for true colour.
        EXPECT_EQ(dib.GetPalette().size(), g.colorEntries) << g.file;
        EXPECT_EQ(dib.GetFileName(), fixture(g.file));
        expectPixels(dib.GetImage(), g);
        // Qt's own reader sees the same picture (it widens 16-bit colours differently and
        // leaves the pixels that run-length data skips undefined).
        const QImage qt(fixture(g.file));
        // The comparison is skipped when Qt cannot read the file, for 16-bit files and for
        // run-length files.
        if (!qt.isNull() && g.bitCount != 16 && !QString(g.file).startsWith("rle")) {
            EXPECT_EQ(qt.convertToFormat(QImage::Format_RGB32), dib.GetImage().convertToFormat(QImage::Format_RGB32))
                << g.file;
        }
    }
    // Attaching good files shows no box at all.
    EXPECT_TRUE(boxes.boxes().empty());
}

// A limit on the decoded size: a picture that needs exactly the limit attaches, one byte less
// refuses it undecoded and without a message, saying what it would have taken (rows padded to
// 32 bits, one byte a pixel with a palette, four without).
TEST_F(DibTest, ADecodeLimitRefusesLargerPicturesWithoutAMessage)
{
    for (const Good& g : goodFiles()) {
        SCOPED_TRACE(g.file);
        // With a palette, rows are one byte a pixel rounded up to 4 bytes. Without, four bytes a
        // pixel. For mono.bmp (9 x 3) that is 12 * 3 = 36, so a limit of 35 refuses with 36
        // reported. For rgb24.bmp (3 x 2) it is 12 * 2 = 24.
        const qint64 rowBytes = g.bitCount <= 8 ? (g.width + 3) / 4 * 4 : g.width * 4;
        const qint64 bytes = rowBytes * g.height;
        CDib dib;
        dib.SetDecodeLimit(bytes - 1);
        EXPECT_EQ(dib.AttachMapFile(fixture(g.file)), 0);
        // A refused picture leaves the dib empty.
        EXPECT_TRUE(dib.IsEmpty());
        EXPECT_EQ(dib.GetRefusedBytes(), bytes);
        // A limit equal to the need attaches, and the decoded byte count equals the computed size.
        dib.SetDecodeLimit(bytes);
        ASSERT_EQ(dib.AttachMapFile(fixture(g.file)), 1);
        EXPECT_EQ(dib.GetDecodedBytes(), bytes);
        // A successful attach resets the refused count.
        EXPECT_EQ(dib.GetRefusedBytes(), 0);
    }
    // Refusals by the limit show no box.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DibTest, PaletteOnlyForImagesWithAColourTable)
{
    CDib truecolour;
    ASSERT_EQ(truecolour.AttachMapFile(fixture("rgb24.bmp")), 1);
    EXPECT_EQ(truecolour.GetColorTableEntries(), 0);
    EXPECT_TRUE(truecolour.GetPalette().isEmpty());
    // 3 pixels at 3 bytes each give 9 bytes, padded to 12.
    EXPECT_EQ(truecolour.GetSizeImage(), 12 * 2); // rows of 9 bytes padded to 12

    CDib colours;
    ASSERT_EQ(colours.AttachMapFile(fixture("pal8.bmp")), 1);
    ASSERT_EQ(colours.GetPalette().size(), 256);
    EXPECT_EQ(colours.GetPalette()[5], pal(5));

    QImage canvas = whiteCanvas(4, 4);
    QPainter p(&canvas);
    // The expected return values: 0 for a dib without a palette, and the entry count (256) for
    // pal8.bmp.
    EXPECT_EQ(truecolour.RealizePalette(&p, true), 0);
    EXPECT_EQ(colours.RealizePalette(&p, false), 256);
    EXPECT_EQ(colours.CreateSystemPalette(&canvas), 0);
}

TEST_F(DibTest, BrokenFilesShowTheFormatMessageAndStayEmpty)
{
    for (const char* name : kBrokenFiles) {
        // The boxes are cleared for each file, so the count below is this file's alone.
        boxes.clear();
        CDib dib;
        // A good picture is attached first, so the checks that follow show that a failed attach
        // also drops what was attached before.
        ASSERT_EQ(dib.AttachMapFile(fixture("rgb24.bmp")), 1);
        EXPECT_EQ(dib.AttachMapFile(fixture(name)), 0) << name;
        EXPECT_TRUE(dib.IsEmpty()) << name;
        EXPECT_EQ(dib.GetImageSize(), QSize(0, 0)) << name;
        EXPECT_EQ(dib.GetColorTableEntries(), 0) << name;
        ASSERT_EQ(boxes.boxes().size(), 1u) << name;
        // The message is the installed format text with %1 replaced by the full fixture path.
        EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8("Bitmap-Datei '%1' hat ein falsches Format !").replace("%1", fixture(name)))
            << name;
    }
}

TEST_F(DibTest, UnreadableFilesShowTheOpenMessage)
{
    QTemporaryDir dir;
    // A name of 200 'b' characters that does not exist in the temporary directory.
    const QString longName = dir.filePath(QString(200, u'b') + ".bmp");
    // A page picture that is a FIFO, the endless device or a kernel file must not hold the program.
    const QString fifo = dir.filePath("fifo.bmp");
    // mkfifo makes a named pipe. A plain read of it would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString zero = dir.filePath("zero.bmp");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString pagemap = dir.filePath("pagemap.bmp");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), pagemap));
    // The loop runs under a watchdog labelled with what is being attached.
    ScopedWatchdog watchdog("attaching pictures that are no files");
    // The paths are a missing file, a directory, the long name, the pipe, a link to /dev/zero and
    // a link to /proc/self/pagemap. Each must fail with the open message.
    for (const QString& path : {fixture("no-such.bmp"), dir.path(), longName, fifo, zero, pagemap}) {
        boxes.clear();
        CDib dib;
        // Here the second argument is 0, where the good-file test passes 1.
        EXPECT_EQ(dib.AttachMapFile(path, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        // The whole path, however long.
        EXPECT_EQ(boxes.boxes()[0].text, "Bitmap-Datei '" + path + QString::fromUtf8("' kann nicht geöffnet werden !"));
    }
}

namespace {

// What the process has read from files so far, and what it holds in memory now.
qint64 bytesReadSoFar()
{
    // In Linux /proc/self/io, rchar counts the bytes that read calls have returned. The result is
    // -1 when the file or the field is missing, and the caller then skips the check.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

qint64 residentBytes()
{
    // The second field of /proc/self/statm is the resident set in pages, so it is multiplied by
    // the page size to give bytes.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

// Notes what the process holds while each box is open.
class MemoryAtTheBox : public RecordingMessageService {
public:
    using RecordingMessageService::messageBox;
    // Records resident memory at the moment the box is raised, then records the box as the base
    // class does.
    int messageBox(const QString& text, const QString& caption, unsigned type, unsigned helpContext) override
    {
        resident.push_back(residentBytes());
        return RecordingMessageService::messageBox(text, caption, type, helpContext);
    }
    std::vector<qint64> resident;
};

// A bitmap file header and 40-byte info header, as the format lays them out.
QByteArray bitmapHeader(qint32 width, qint32 height, quint16 bitCount)
{
    QByteArray h;
    // Appends v as `bytes` little-endian bytes, the byte order the bitmap format uses.
    const auto le = [&h](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h.append(char((v >> (8 * i)) & 0xFF));
    };
    // The bits offset is 14 + 40 = 54, right after the two headers. The remaining info fields are
    // left at 0.
    h.append("BM");
    le(0, 4);       // file size, not trusted
    le(0, 4);       // reserved
    le(14 + 40, 4); // where the bits start
    le(40, 4);
    le(quint32(width), 4);
    le(quint32(height), 4);
    le(1, 2);
    le(bitCount, 2);
    le(0, 4); // BI_RGB
    le(0, 4); // image size
    le(0, 4);
    le(0, 4);
    le(0, 4); // colours used
    le(0, 4);
    return h;
}

} // namespace

// A picture is judged by its header before the rest is read: a file of 500 MB that begins as a
// bitmap is refused after a few bytes when its header says it is none, or one over the decode
// limit, and of a sound one only the bitmap is read, not what follows it. The box that says a
// refusal does not hold the file.
TEST_F(DibTest, AFileIsJudgedByItsHeaderBeforeItIsRead)
{
    MemoryAtTheBox memory;
    ScopedMessageService inForce(&memory);
    QTemporaryDir dir;
    // 500 MB in all, and 32 MB as the bound on what an attach may read or hold.
    constexpr qint64 kFileSize = qint64(500) * 1024 * 1024;
    constexpr qint64 kSmall = qint64(32) * 1024 * 1024;
    const auto sparse = [&dir](const char* name, const QByteArray& start) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        // resize extends the file with zeros without writing them, so a 500 MB file costs little
        // disk. An empty path signals failure.
        if (!f.open(QIODevice::WriteOnly) || f.write(start) != start.size() || !f.resize(kFileSize))
            return QString();
        return path;
    };
    // A bit count of 7 makes this header invalid.
    const QString broken = sparse("kaputt.bmp", bitmapHeader(2, 2, 7));
    // 8000 x 8000 at four bytes a pixel needs 256,000,000 bytes, far over the 1 MB limit set in
    // the cases below.
    const QString large = sparse("gross.bmp", bitmapHeader(8000, 8000, 24));
    // 2 x 2 at 24 bits: rows of 6 bytes padded to 8, so 16 bytes of bits, followed by nearly 500
    // MB the attach must not read.
    const QString small = sparse("klein.bmp", bitmapHeader(2, 2, 24) + QByteArray(16, char(0xFF)));
    ASSERT_FALSE(broken.isEmpty() || large.isEmpty() || small.isEmpty());
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);

    struct Case {
        QString path;
        qint64 decodeLimit;
        int result;
        qint64 refusedBytes;
        bool box;
    } const cases[] = {
        {broken, -1, 0, 0, true},
        {large, 1024 * 1024, 0, qint64(8000) * 4 * 8000, false},
        {small, -1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        memory.clear();
        memory.resident.clear();
        CDib dib;
        dib.SetDecodeLimit(c.decodeLimit);
        const qint64 readBefore = bytesReadSoFar();
        EXPECT_EQ(dib.AttachMapFile(c.path), c.result);
        const qint64 read = bytesReadSoFar() - readBefore;
        // When /proc/self/io cannot be read, the read-amount check is skipped.
        if (readBefore >= 0) {
            EXPECT_LT(read, kSmall);
        }
        EXPECT_EQ(dib.GetRefusedBytes(), c.refusedBytes);
        ASSERT_EQ(memory.boxes().size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(memory.boxes()[0].text, QString::fromUtf8("Bitmap-Datei '%1' hat ein falsches Format !").arg(c.path));
            // Resident memory while the box is open grows by less than 32 MB, so the file is not
            // held in memory during the message.
            EXPECT_LT(memory.resident[0] - before, kSmall);
        }
    }
}

TEST_F(DibTest, DrawsInItsOwnSizeOrStretched)
{
    CDib dib;
    QImage canvas = whiteCanvas(20, 20);
    {
        QPainter p(&canvas);
        // With nothing attached, Draw returns 0 and leaves the canvas white.
        EXPECT_EQ(dib.Draw(&p, 0, 0, 0, 0), 0); // nothing attached
    }
    EXPECT_EQ(canvas, whiteCanvas(20, 20));

    ASSERT_EQ(dib.AttachMapFile(fixture("rgb24.bmp")), 1);
    {
        QPainter p(&canvas);
        // Width and height 0 draw the picture in its own size, here 3 x 2 at (2, 3).
        EXPECT_EQ(dib.Draw(&p, 2, 3, 0, 0), 1);
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(canvas.pixel(2 + x, 3 + y), trueColour(x, y));
    // The pixels just right of the image and just below it stay white.
    EXPECT_EQ(canvas.pixel(5, 3), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(2, 5), qRgb(255, 255, 255));

    // Stretched fourfold: each pixel becomes a 4 x 4 block.
    CDib mono;
    ASSERT_EQ(mono.AttachMapFile(fixture("mono.bmp")), 1);
    QImage big = whiteCanvas(40, 16);
    {
        QPainter p(&big);
        // 36 x 12 is 9 x 3 pixels times four. Each sample is taken at offsets 1 and 2 inside its 4
        // x 4 block, away from the block edges.
        EXPECT_EQ(mono.Draw(&p, 0, 2, 36, 12), 1);
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(big.pixel(4 * x + 1, 2 + 4 * y + 2), pal(index(x, y, 2))) << x << "," << y;
    // x = 37 lies past the stretched width of 36, so that pixel stays white.
    EXPECT_EQ(big.pixel(37, 5), qRgb(255, 255, 255));

    // A device bitmap is made in the picture's own size. After Clear it is null.
    EXPECT_EQ(dib.CreateDeviceBitmap().size(), QSize(3, 2));
    dib.Clear();
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_TRUE(dib.CreateDeviceBitmap().isNull());
    EXPECT_EQ(dib.GetFileName(), QString());
    QPainter p(&canvas);
    EXPECT_EQ(dib.Draw(&p, 0, 0, 5, 5), 0);
}

TEST_F(DibTest, RuntimeClass)
{
    CDib dib;
    EXPECT_STREQ(dib.GetRuntimeClass()->ClassName(), "CDib");
    EXPECT_EQ(dib.GetRuntimeClass()->FileSchema(), 0);
}

TEST(PrintDibFile, PrintsIntoTheRectangleAndRefusesBrokenFiles)
{
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    struct Case {
        const char* file;
        std::function<QRgb(int, int)> pixel;
        int width, height;
    } cases[] = {
        {"core8.bmp", [](int x, int y) { return pal(index(x, y, 256)); }, 4, 2}, // colours intact
        {"core24.bmp", trueColour, 2, 2},
        {"packed8.dib", [](int x, int y) { return pal(index(x, y, 7)); }, 4, 3},
        {"pal4.bmp", [](int x, int y) { return pal(index(x, y, 16)); }, 5, 4},
        {"rgb24_topdown.bmp", trueColour, 5, 3},
    };
    for (const Case& c : cases) {
        // Each source pixel gets a 3 x 3 cell, with a margin of 2 at left and right and 1 at top
        // and bottom. For core8.bmp (4 x 2) the canvas is 16 x 8 and the rectangle runs from (2,
        // 1) to (14, 7).
        QImage canvas = whiteCanvas(2 + c.width * 3 + 2, 1 + c.height * 3 + 1);
        QPainter p(&canvas);
        EXPECT_EQ(PrintDibFile(p, fixture(c.file), 2, 1, 2 + c.width * 3, 1 + c.height * 3), 1) << c.file;
        p.end();
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(canvas.pixel(2 + 3 * x + 1, 1 + 3 * y + 1), c.pixel(x, y)) << c.file << " " << x << "," << y;
        EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
        // The corners, outside the rectangle, stay white.
        EXPECT_EQ(canvas.pixel(canvas.width() - 1, canvas.height() - 1), qRgb(255, 255, 255));
    }

    std::vector<QString> refused;
    for (const char* name : kBrokenFiles)
        refused.push_back(fixture(name));
    refused.push_back(fixture("no-such.bmp"));
    // A directory must be refused like a broken file.
    refused.push_back(QStringLiteral(NB_TEST_FIXTURES "/bitmaps"));
    for (const QString& file : refused) {
        QImage canvas = whiteCanvas(10, 10);
        QPainter p(&canvas);
        EXPECT_EQ(PrintDibFile(p, file, QRect(0, 0, 10, 10)), 0) << file.toStdString();
        p.end();
        // A refused file draws nothing.
        EXPECT_EQ(canvas, whiteCanvas(10, 10)) << file.toStdString();
    }
    QImage canvas = whiteCanvas(10, 10);
    QPainter p(&canvas);
    // Left and right are both 5, so the rectangle has no width.
    EXPECT_EQ(PrintDibFile(p, fixture("rgb24.bmp"), 5, 5, 5, 9), 0); // empty rectangle
    p.end();
    // A default-constructed QPainter is not active, and printing to it returns 0.
    QPainter inactive;
    EXPECT_EQ(PrintDibFile(inactive, fixture("rgb24.bmp"), 0, 0, 4, 4), 0);
    // PrintDibFile raised no box, even for the broken and missing files.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(PrintDibFile, PrintsOnAPrinterPage)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // With the full page, the layout rectangle below covers the whole sheet with no margins.
        printer.setFullPage(true);
        QPainter p(&printer);
        ASSERT_TRUE(p.isActive());
        // The upper left quarter of the page, in device coordinates.
        const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
        EXPECT_EQ(PrintDibFile(p, fixture("core8.bmp"), 0, 0, page.width() / 2, page.height() / 2), 1);
    }
    QProcess render;
    // pdftoppm renders the single page at 36 dpi into page.png.
    render.start("pdftoppm", {"-r", "36", "-png", "-singlefile", pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    // 4 x 2 pixels over half the page: sample the middle of each.
    const double cw = page.width() / 2.0 / 4, ch = page.height() / 2.0 / 2;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const QColor got(page.pixel(int(cw * (x + 0.5)), int(ch * (y + 0.5))));
            const QColor want(pal(index(x, y, 256)));
            // A summed channel difference of up to 6 allows for rounding in the PDF rendering.
            EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                          std::abs(got.blue() - want.blue()),
                      6)
                << x << "," << y << " " << got.name().toStdString() << " " << want.name().toStdString();
        }
    }
    // Near the bottom right corner, outside the printed quarter, the page stays white.
    EXPECT_EQ(QColor(page.pixel(page.width() - 5, page.height() - 5)), QColor(Qt::white));
}
