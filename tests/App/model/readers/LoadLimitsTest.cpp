// What a plant file from someone else may make the readers do: only regular files within the
// size limit are read, a plant holds machines, devices, pages and page items only up to its
// limits, and each refusal or excess is one load message. Big inputs are made here, never
// stored.
#include "ReaderTestSupport.h"
#include "HeapInUse.h"
#include "ProcessIo.h"
#include "RecordingMessageService.h"
#include "Watchdog.h"

#include "readers/LoadLimits.h"
#include "SystemErrorText.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "values/BaseValueMultitext.h"
#include "visual/BaseView.h"
#include "visual/VisualWndValue.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

namespace nb::test {
namespace {

const QStringList kPlantLayout = {"[Config]", "DataBufferSize=1000", "VisValuesStartID=900", "VisValuesCount=69"};
const QString kV2 = QStringLiteral("###CFG_VERSION2###");

// The ThreadSanitizer build runs these tests for their threads; the loads of the bound in memory
// run on one thread and take it minutes there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

// A version-2 plant with one device reading the given device file.
QStringList oneDevice(const QString& deviceFile, const QStringList& settings = {})
{
    return kPlantLayout + settings
           + QStringList{kV2, "[PLANT]", "ENGINE1=Maschine", "[ENGINE1]", "TOOL1=Gerät", "[ENGINE1TOOL1]", "DEVICE_NR=7",
                         "ASM-FILE=" + deviceFile};
}

// The codes of the messages, in order.
std::vector<int> codesOf(const QStringList& messages)
{
    std::vector<int> codes;
    for (const QString& text : messages)
        codes.push_back(text.mid(1, text.indexOf(u']') - 1).toInt());
    return codes;
}

CBaseView* pageOf(const CBasePlant& plant, uint16_t number)
{
    CBaseNode* const* node = plant.GetViews().Find(number);
    return node ? dynamic_cast<CBaseView*>(*node) : nullptr;
}

// A file of the given size that costs no disk: a hole.
void writeHole(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

void makeFifo(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

struct RefusedDeviceFile {
    const char* name;
    std::function<QString(const QString& folder)> make; // answers the ASM-FILE value
    QString expected;                                   // FOLDER stands for the folder made
};

TEST(LoadLimits, OnlyRegularFilesWithinTheLimitAreReadAsDeviceFiles)
{
    ScopedWatchdog watchdog("reading refused device files");
    const qint64 limit = LoadLimits::Current().fileBytes;
    const RefusedDeviceFile cases[] = {
        {"a FIFO nobody writes to",
         [](const QString& folder) {
             makeFifo(folder + QStringLiteral("/pipe.asm"));
             return QStringLiteral("pipe.asm");
         },
         QStringLiteral("[-130]: Die Datei FOLDER/pipe.asm ist keine gewöhnliche Datei und wird nicht gelesen")},
        {"an endless device", [](const QString&) { return QStringLiteral("/dev/zero"); },
         QStringLiteral("[-130]: Die Datei /dev/zero ist keine gewöhnliche Datei und wird nicht gelesen")},
        {"an empty device", [](const QString&) { return QStringLiteral("/dev/null"); },
         QStringLiteral("[-130]: Die Datei /dev/null ist keine gewöhnliche Datei und wird nicht gelesen")},
        {"a link to an endless device",
         [](const QString& folder) {
             QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.asm"));
             return QStringLiteral("zero.asm");
         },
         QStringLiteral("[-130]: Die Datei FOLDER/zero.asm ist keine gewöhnliche Datei und wird nicht gelesen")},
        {"a kernel file that says it is empty and never ends",
         [](const QString&) { return QStringLiteral("/proc/self/pagemap"); },
         QStringLiteral("[-141]: Die Datei /proc/self/pagemap liegt unter /proc, /sys oder /dev und wird nicht gelesen")},
        {"a link to it",
         [](const QString& folder) {
             QFile::link(QStringLiteral("/proc/self/pagemap"), folder + QStringLiteral("/pagemap.asm"));
             return QStringLiteral("pagemap.asm");
         },
         QStringLiteral("[-141]: Die Datei FOLDER/pagemap.asm liegt unter /proc, /sys oder /dev und wird nicht gelesen")},
        {"a file that cannot be read: it is there, but not missing",
         [](const QString& folder) {
             QFile::link(QStringLiteral("loop.asm"), folder + QStringLiteral("/loop.asm"));
             return QStringLiteral("loop.asm");
         },
         QStringLiteral("[-139]: Die Datei FOLDER/loop.asm kann nicht gelesen werden: Der Pfad führt über eine "
                        "Verknüpfung, der nicht gefolgt wird, oder über zu viele Verknüpfungen.")},
        {"one byte beyond the limit",
         [limit](const QString& folder) {
             writeHole(folder + QStringLiteral("/huge.asm"), limit + 1);
             return QStringLiteral("huge.asm");
         },
         QStringLiteral("[-131]: Die Datei FOLDER/huge.asm ist größer als %1 Bytes und wird nicht gelesen").arg(limit)},
    };
    for (const RefusedDeviceFile& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageService boxes;
        ScopedMessageService inForce(&boxes);
        // The plant names its device file before the folder exists to hold it: build it first.
        PlantFolder probe(QByteArray{});
        const QString device = c.make(probe.folder());
        PlantFolder folder(oneDevice(device.startsWith(u'/') ? device : probe.folder() + u'/' + device));
        CBasePlant plant;
        const QStringList messages = folder.load(plant);
        EXPECT_EQ(messages, QStringList{QString(c.expected).replace(QStringLiteral("FOLDER"), probe.folder())});
        ASSERT_EQ(plant.GetTools().GetCount(), 1);
        EXPECT_EQ(plant.GetTools().GetTool(0)->GetParameters().GetCount(), 0);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

TEST(LoadLimits, AFileAtTheLimitAndOneOutsideThePlantFolderAreRead)
{
    PlantFolder outside(QByteArray{});
    outside.write(QStringLiteral("fremd.asm"), windowsText({"%TAB 0,0,0,3;!y10,\"Wert\",\"0\",1"}));
    PlantFolder folder(oneDevice(QStringLiteral("../") + QFileInfo(outside.folder()).fileName() + QStringLiteral("/fremd.asm")));
    CBasePlant plant;
    EXPECT_EQ(folder.load(plant), QStringList());
    EXPECT_EQ(plant.GetTools().GetTool(0)->GetParameters().GetCount(), 1);

    // Exactly the limit: read (the bytes after the definition are one line of NULs per piece,
    // so keep the test's limit small).
    LoadLimits small;
    small.fileBytes = 4096;
    ScopedLoadLimits inForce(small);
    QByteArray bytes = windowsText({"%TAB 0,0,0,3;!y10,\"Wert\",\"0\",1", ";* Füllung"});
    bytes.append(QByteArray(small.fileBytes - bytes.size(), ' '));
    folder.write(QStringLiteral("full.asm"), bytes);
    PlantFolder atLimit(oneDevice(folder.folder() + QStringLiteral("/full.asm")));
    CBasePlant full;
    EXPECT_EQ(codesOf(atLimit.load(full)), std::vector<int>());
    EXPECT_EQ(full.GetTools().GetTool(0)->GetParameters().GetCount(), 1);
}

// A plant of one machine whose devices name the given device files, one each.
QStringList sharedPlant(const QStringList& files)
{
    QStringList lines = kPlantLayout + QStringList{kV2, "[PLANT]", "ENGINE1=Maschine", "[ENGINE1]"};
    for (int t = 1; t <= files.size(); ++t)
        lines << QStringLiteral("TOOL%1=Gerät %1").arg(t);
    for (int t = 1; t <= files.size(); ++t)
        lines << QStringLiteral("[ENGINE1TOOL%1]").arg(t) << "ASM-FILE=" + files[t - 1];
    return lines;
}

// A device file is read once per load however many devices name it, under any of its names, and
// its bytes count once against what the plant's device files may read together; each device
// evaluates it for itself. What the devices keep together is bounded, and the devices that went
// without are named in one message.
TEST(LoadLimits, DeviceFilesOfOnePlantCountOnceAndWhatTheDevicesKeepIsBounded)
{
    QStringList device = {"%TAB 0,0,0,3;!y10,\"Wert\",\"0\",1"};
    while (windowsText(device).size() < 400)
        device << ";* Kommentar";
    const QString leftOut =
        QStringLiteral("[-132]: Die Gerätedateien der Anlage sind zusammen größer als 1000 Bytes; die Datei FOLDER/%1 "
                       "wird nicht mehr gelesen");
    const QString withoutFile = QStringLiteral("[-146]: Die Gerätedateien der Anlage ergeben zusammen mehr als %1 an "
                                               "Definitionen; %2 Geräte erhalten ihre Gerätedatei nicht oder nur zum "
                                               "Teil: %3");
    // What one device's one parameter weighs.
    const int64_t definition = DefinitionWeight::line + DefinitionWeight::Of(DefinitionWeight::value, device[0].size());
    struct Case {
        const char* name;
        int64_t definitions; // of the plant's devices together, as many as weigh as much as one
        QStringList files;
        std::vector<int> parameters; // of each device
        QStringList messages;        // FOLDER stands for the plant's folder
    } cases[] = {
        {"one file for four devices gives each its parameters", 1000, {"geraet.asm", "geraet.asm", "geraet.asm", "geraet.asm"},
         {1, 1, 1, 1}, {}},
        {"the same file under another name is the same file", 1000, {"geraet.asm", "link.asm", "geraet.asm"}, {1, 1, 1}, {}},
        {"four files: two fit, each one left out is named once, for every device naming it", 1000,
         {"a.asm", "b.asm", "c.asm", "d.asm", "a.asm", "c.asm"},
         {1, 1, 0, 0, 1, 0},
         {leftOut.arg("c.asm"), leftOut.arg("d.asm")}},
        {"devices past what the plant keeps are named once", 3, {"geraet.asm", "link.asm", "geraet.asm", "geraet.asm", "geraet.asm"},
         {1, 1, 1, 0, 0},
         {withoutFile.arg(QStringLiteral("%1 KB").arg((3 * definition + 1023) / 1024))
              .arg(2)
              .arg("'Maschine/Gerät 4', 'Maschine/Gerät 5'")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadLimits small;
        small.deviceFileBytesPerPlant = 1000;
        small.deviceDefinitionBytesPerPlant = c.definitions * definition;
        ScopedLoadLimits inForce(small);
        PlantFolder folder(sharedPlant(c.files));
        for (const char* name : {"geraet.asm", "a.asm", "b.asm", "c.asm", "d.asm"})
            folder.write(QString::fromLatin1(name), windowsText(device));
        QFile::link(folder.folder() + QStringLiteral("/geraet.asm"), folder.folder() + QStringLiteral("/link.asm"));
        CBasePlant plant;
        QStringList expected = c.messages;
        expected.replaceInStrings(QStringLiteral("FOLDER"), folder.folder());
        EXPECT_EQ(folder.load(plant), expected);
        ASSERT_EQ(plant.GetTools().GetCount(), int(c.parameters.size()));
        for (int t = 0; t < int(c.parameters.size()); ++t)
            EXPECT_EQ(plant.GetTools().GetTool(t)->GetParameters().GetCount(), c.parameters[size_t(t)]) << t;
    }
}

// The limits in force as they stand: 300 devices naming one device file of 64 KB each have all
// its parameters, and the file is read once, not once for each.
TEST(LoadLimits, ThreeHundredDevicesOnOneFileEachHaveTheirParameters)
{
    QStringList device = {";* Gerätedatei, von vielen Geräten geteilt"};
    for (int i = 0; i < 60; ++i)
        device << QStringLiteral("%TAB 0,%1,0,3;!y%2,\"Wert %2\",\"0000 1/min\",1,0,3000").arg(i).arg(100 + i);
    device << ";&VIEW 1" << ";@UNSI1,0,\"Wert 0000 V\",1";
    QByteArray bytes = windowsText(device);
    while (bytes.size() < 64 * 1024)
        bytes += "; Beschreibung der Parameter, Bereiche und Varianten dieses Geraetetyps\r\n";
    PlantFolder folder(sharedPlant(QStringList(300, QStringLiteral("geraet.asm"))));
    folder.write(QStringLiteral("geraet.asm"), bytes);
    CBasePlant plant;
    const qint64 before = BytesReadByProcess();
    EXPECT_EQ(folder.load(plant), QStringList());
    const qint64 read = BytesReadByProcess() - before;
    ASSERT_EQ(plant.GetTools().GetCount(), 300);
    for (int t = 0; t < 300; ++t)
        ASSERT_EQ(plant.GetTools().GetTool(t)->GetParameters().GetCount(), 60) << t;
    EXPECT_EQ(pageOf(plant, 1)->GetItems().GetCount(), 300);
    // The plant file and one read of the device file, not 300.
    if (before >= 0) {
        EXPECT_LT(read, 2 * bytes.size() + 256 * 1024);
    }
}

// 1000 devices on one device file of 16 MB of definitions: the file is read once, the devices
// evaluate it until what they keep together reaches its bound, and the rest are named in one
// message.
TEST(LoadLimits, AThousandDevicesOnOneLargeFileStayBounded)
{
    // Lines of one length: each weighs as much as the next.
    const auto line = [](int i) {
        return QStringLiteral("%TAB 0,%1,0,3;!y%2,\"Wert\",\"0\",1").arg(i % 100, 2, 10, QChar(u'0')).arg(100 + i);
    };
    LoadLimits limits;
    limits.deviceDefinitionBytesPerPlant =
        20000 * (DefinitionWeight::line + DefinitionWeight::Of(DefinitionWeight::value, line(0).size()));
    ScopedLoadLimits inForce(limits);
    QByteArray block;
    for (int i = 0; i < 700; ++i)
        block += line(i).toLatin1() + "\r\n";
    QByteArray bytes = block.repeated(16 * 1024 * 1024 / block.size());
    PlantFolder folder(sharedPlant(QStringList(1000, QStringLiteral("gross.asm"))));
    folder.write(QStringLiteral("gross.asm"), bytes);
    bytes.clear();
    CBasePlant plant;
    const QStringList messages = folder.load(plant);
    ASSERT_EQ(messages.size(), 1);
    const QString expected = QStringLiteral("[-146]: Die Gerätedateien der Anlage ergeben zusammen mehr als %1 MB an "
                                            "Definitionen; 1000 Geräte erhalten ihre Gerätedatei nicht oder nur zum "
                                            "Teil: 'Maschine/Gerät 1', 'Maschine/Gerät 2', ")
                                 .arg((limits.deviceDefinitionBytesPerPlant + (1 << 20) - 1) >> 20);
    EXPECT_TRUE(messages[0].startsWith(expected)) << messages[0].toStdString() << "\n" << expected.toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("'Maschine/Gerät 5', ..."))) << messages[0].toStdString();
    ASSERT_EQ(plant.GetTools().GetCount(), 1000);
    EXPECT_EQ(plant.GetTools().GetTool(0)->GetParameters().GetCount(), 20000);
    EXPECT_EQ(plant.GetTools().GetTool(1)->GetParameters().GetCount(), 0);
}

// What a definition line is taken to weigh is at least what the heap gives for what it makes, for
// every kind of line, with short texts and with long ones; a line that makes nothing weighs the
// least.
TEST(LoadLimits, EveryKindOfDefinitionWeighsAtLeastWhatItKeeps)
{
    const QString text = QString(400, u'x');
    using W = DefinitionWeight;
    struct Case {
        const char* name;
        QStringList head; // before the lines (a page, the recorded values, a condition)
        std::function<QString(int)> line;
        int64_t kind; // what each line makes; 0 for nothing
        int devices;  // on one file (the windows of one page are bounded: one device)
        QStringList tail;
    } cases[] = {
        {"parameter", {}, [](int i) { return QStringLiteral("%TAB 0,%1,0,3;!y%2,\"Wert\",\"0\",1").arg(i % 100).arg(100 + i % 800); },
         W::value, 5, {}},
        {"parameter with long texts", {},
         [&](int i) {
             return QStringLiteral("%TAB 0,%1,0,3;!y%2,\"Wert %3\",\"0000 1/min\",1,0,3000").arg(i % 100).arg(100 + i % 800).arg(text);
         },
         W::value, 5, {}},
        {"text list", {},
         [&](int i) {
             return QStringLiteral("%TAB 0,0,0,3;!M%1,\"Betriebsart %2\",H'0003,3,\"Aus\",\"Hand\",\"Automatik\"").arg(100 + i % 800).arg(text);
         },
         W::value, 5, {}},
        {"window", {";&VIEW 1"}, [](int i) { return QStringLiteral(";@UNSI%1,%2,\"Wert 0000 V\",1").arg(i + 1).arg(i % 69); },
         W::window, 1, {}},
        {"window with a long text", {";&VIEW 1"},
         [&](int i) { return QStringLiteral(";@UNSI%1,%2,\"Wert %3 0000 V\",1").arg(i + 1).arg(i % 69).arg(text); }, W::window, 1, {}},
        {"button", {";&VIEW 1"}, [&](int i) { return QStringLiteral(";@MORE%1,1,\"%2\"").arg(i + 1).arg(text); }, W::window, 1, {}},
        {"value of a page", {";&VIEW 1"},
         [&](int i) { return QStringLiteral(";&INTE%1,\"Temperatur %2 000.0 °C\",10").arg(i % 69).arg(text); }, W::value, 1, {}},
        {"recorded value", {";&WRIT"},
         [&](int i) { return QStringLiteral(";&UNSI%1,\"Wert %2 0000 V\",1,0,500").arg(i % 69).arg(text); }, W::value, 5, {}},
        {"fault value", {},
         [&](int i) { return QStringLiteral(";&FEHL%1,H'0001,\"Störung %2\",\"\",1,H'0001").arg(i % 69).arg(text); }, W::value, 5, {}},
        {"page", {}, [](int i) { return QStringLiteral(";&VIEW %1").arg(i + 1); }, W::page, 1, {}},
        {"a line in a condition that does not hold", {"%IFBIT 2,H'0001"},
         [&](int i) { return QStringLiteral("%TAB 0,0,0,3;!y%1,\"Wert %2\",\"0\",1").arg(100 + i % 800).arg(text); }, 0, 5,
         {"%ENDIF"}},
    };
    constexpr int lines = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList device = c.head;
        int64_t weight = 0;
        for (int i = 0; i < lines; ++i) {
            device << c.line(i);
            weight += W::line + (c.kind ? W::Of(c.kind, device.back().size()) : 0);
        }
        device << c.tail;
        PlantFolder folder(sharedPlant(QStringList(c.devices, QStringLiteral("geraet.asm"))));
        folder.write(QStringLiteral("geraet.asm"), windowsText(device));
        const int64_t before = HeapInUse();
        CBasePlant plant;
        EXPECT_EQ(folder.load(plant), QStringList());
        const int64_t kept = HeapInUse() - before;
        EXPECT_LE(kept, c.devices * weight) << double(kept) / (c.devices * lines) << " bytes a line";
    }
}

// The bound in force as it stands: ten devices on one device file of 16 MB of definitions are
// more than a plant keeps. The first devices get their file, the rest are named, and what the
// plant keeps stays within the bound.
TEST(LoadLimits, APlantBeyondTheDefaultBoundStaysWithinItsMemory)
{
    if (kThreadSanitizer)
        GTEST_SKIP() << "a load of this size is measured in the AddressSanitizer build; it runs on one thread";
    const int64_t bound = LoadLimits::Current().deviceDefinitionBytesPerPlant;
    ASSERT_LE(bound, int64_t(1024) * 1024 * 1024);
    QByteArray block;
    const QString text = QString(380, u'x');
    int perBlock = 0;
    for (; block.size() < 1024 * 1024; ++perBlock)
        block += QStringLiteral("%TAB 0,%1,0,3;!y%2,\"Wert %3\",\"0000 1/min\",1,0,3000\r\n")
                     .arg(perBlock % 100)
                     .arg(100 + perBlock % 800)
                     .arg(text)
                     .toLatin1();
    QByteArray bytes = block.repeated(int(LoadLimits::Current().fileBytes / block.size()));
    const int perFile = perBlock * int(LoadLimits::Current().fileBytes / block.size());
    PlantFolder folder(sharedPlant(QStringList(10, QStringLiteral("gross.asm"))));
    folder.write(QStringLiteral("gross.asm"), bytes);
    bytes.clear();
    bytes.squeeze();
    block.clear();
    block.squeeze();

    const int64_t before = HeapInUse();
    CBasePlant plant;
    const QStringList messages = folder.load(plant);
    const int64_t kept = HeapInUse() - before;
    EXPECT_LE(kept, bound) << kept / (1024 * 1024) << " MB";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("[-146]: Die Gerätedateien der Anlage ergeben zusammen mehr als "
                                                      "%1 MB an Definitionen; ")
                                           .arg(bound >> 20)))
        << messages[0].toStdString();
    ASSERT_EQ(plant.GetTools().GetCount(), 10);
    // The first device has its whole file; the last goes without.
    EXPECT_EQ(plant.GetTools().GetTool(0)->GetParameters().GetCount(), perFile);
    EXPECT_EQ(plant.GetTools().GetTool(9)->GetParameters().GetCount(), 0);
}

// The bound never refuses a real plant: 300 devices on one device file of 64 KB of parameters,
// with a window each, get every one.
TEST(LoadLimits, ThreeHundredDevicesOnOneFileOfDefinitionsGetEveryOne)
{
    if (kThreadSanitizer)
        GTEST_SKIP() << "a load of this size is measured in the AddressSanitizer build; it runs on one thread";
    QStringList device = {";* Gerätedatei, von vielen Geräten geteilt", ";&VIEW 1", ";@UNSI1,0,\"Wert 0000 V\",1"};
    qint64 size = 0;
    int parameters = 0;
    for (; size < 64 * 1024; ++parameters) {
        device << QStringLiteral("%TAB 0,%1,0,3;!y%2,\"Wert %2\",\"0000 1/min\",1,0,3000").arg(parameters % 100).arg(100 + parameters % 800);
        size += device.back().size() + 2;
    }
    PlantFolder folder(sharedPlant(QStringList(300, QStringLiteral("geraet.asm"))));
    folder.write(QStringLiteral("geraet.asm"), windowsText(device));
    CBasePlant plant;
    EXPECT_EQ(folder.load(plant), QStringList());
    ASSERT_EQ(plant.GetTools().GetCount(), 300);
    for (int t = 0; t < 300; ++t)
        ASSERT_EQ(plant.GetTools().GetTool(t)->GetParameters().GetCount(), parameters) << t;
    EXPECT_EQ(pageOf(plant, 1)->GetItems().GetCount(), 300);
}

TEST(LoadLimits, AFileOfFaultyLinesGivesMessagesUpToTheLimitAndOneNotice)
{
    LoadLimits small;
    small.messages = 5;
    ScopedLoadLimits inForce(small);
    PlantFolder folder(oneDevice(QStringLiteral("device.asm")));
    folder.write(QStringLiteral("device.asm"), QByteArray("x\r\n").repeated(50));
    CBasePlant plant;
    const QStringList messages = folder.load(plant);
    ASSERT_EQ(messages.size(), 6);
    EXPECT_EQ(messages[4], QStringLiteral("[-115]: Die folgende Zeile konnte nicht ausgewertet werden 'x' (Datei: device.asm - "
                                          "Zeile: 5)"));
    EXPECT_EQ(messages[5], QStringLiteral("[-138]: Mehr als 5 Meldungen; die weiteren werden nicht aufgeführt"));
    EXPECT_EQ(folder.messages().CountByType(CMessageList::typeError), 6);
}

TEST(LoadLimits, APlantFileThatIsNoRegularFileOrTooLargeIsNotRead)
{
    RecordingMessageService boxes;
    ScopedMessageService inForce(&boxes);
    PlantFolder folder(QByteArray{});
    const QString pipe = folder.folder() + QStringLiteral("/pipe.cfg");
    makeFifo(pipe);
    const QString huge = folder.folder() + QStringLiteral("/huge.cfg");
    writeHole(huge, LoadLimits::Current().fileBytes + 1);
    const QString zero = folder.folder() + QStringLiteral("/zero.cfg");
    QFile::link(QStringLiteral("/dev/zero"), zero);
    const QString pagemap = QStringLiteral("/proc/self/pagemap");
    ScopedWatchdog watchdog("loading refused plant files");
    const std::pair<QString, QString> cases[] = {
        {pipe, QStringLiteral("[-130]: Die Datei %1 ist keine gewöhnliche Datei und wird nicht gelesen").arg(pipe)},
        {zero, QStringLiteral("[-130]: Die Datei %1 ist keine gewöhnliche Datei und wird nicht gelesen").arg(zero)},
        {pagemap, QStringLiteral("[-141]: Die Datei %1 liegt unter /proc, /sys oder /dev und wird nicht gelesen").arg(pagemap)},
        {huge, QStringLiteral("[-131]: Die Datei %1 ist größer als %2 Bytes und wird nicht gelesen")
                   .arg(huge)
                   .arg(LoadLimits::Current().fileBytes)},
    };
    for (const auto& [path, expected] : cases) {
        CBasePlant plant;
        CMessageList messages;
        EXPECT_EQ(plant.Load(path, 0, &messages), 0);
        EXPECT_EQ(messages.GetEntryTexts(), QStringList{expected});
        EXPECT_EQ(plant.GetEngines().GetCount(), 0);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// Appends to a file when the first box comes: the box of a missing device file comes while the
// plant file that names it is being read.
class GrowsAtTheFirstBox : public RecordingMessageService {
public:
    GrowsAtTheFirstBox(QString path, QByteArray more) : m_path(std::move(path)), m_more(std::move(more)) {}
    using RecordingMessageService::messageBox;
    int messageBox(const QString& text, const QString& caption, unsigned type, unsigned helpContext) override
    {
        if (boxes().empty()) {
            QFile file(m_path);
            EXPECT_TRUE(file.open(QIODevice::Append)) << m_path.toStdString();
            EXPECT_EQ(file.write(m_more), m_more.size());
        }
        return RecordingMessageService::messageBox(text, caption, type, helpContext);
    }

private:
    const QString m_path;
    const QByteArray m_more;
};

// The size a plant file had when it was opened does not bound what is read: one that grows past
// the limit while it is read is read up to the limit, and the load messages say the rest was left.
TEST(LoadLimits, APlantFileThatGrowsPastTheLimitWhileReadIsReadUpToTheLimit)
{
    LoadLimits small;
    small.fileBytes = 4096;
    ScopedLoadLimits inForce(small);
    PlantFolder folder(kPlantLayout
                       + QStringList{kV2, "[PLANT]", "ENGINE1=Maschine", "[ENGINE1]", "TOOL1=Gerät 1", "TOOL2=Gerät 2",
                                     "TOOL3=Gerät 3", "[ENGINE1TOOL1]", "ASM-FILE=fehlt.asm"});
    ASSERT_LT(QFileInfo(folder.path()).size(), small.fileBytes);
    // Within the limit a device's section, then comments past it, then one more that stays unread.
    QByteArray more = windowsText({"[ENGINE1TOOL2]", "DEVICE_NR=8"});
    while (QFileInfo(folder.path()).size() + more.size() <= small.fileBytes)
        more += windowsText({";* Füllung"});
    more += windowsText({"[ENGINE1TOOL3]", "DEVICE_NR=9"});
    GrowsAtTheFirstBox boxes(folder.path(), more);
    ScopedMessageService boxesInForce(&boxes);
    CBasePlant plant;
    const QStringList messages = folder.load(plant);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    ASSERT_GT(QFileInfo(folder.path()).size(), small.fileBytes);
    EXPECT_EQ(messages, QStringList{QStringLiteral("[-142]: Die Datei %1 ist größer als 4096 Bytes; was danach folgt, wird "
                                                   "nicht gelesen")
                                        .arg(folder.path())});
    ASSERT_EQ(plant.GetTools().GetCount(), 3);
    EXPECT_EQ(plant.GetTools().GetTool(1)->GetDeviceNr(), 8);
    EXPECT_NE(plant.GetTools().GetTool(2)->GetDeviceNr(), 9);
}

TEST(LoadLimits, AnOptionFileThatIsNoRegularFileIsNotRead)
{
    RecordingMessageService boxes;
    ScopedMessageService inForce(&boxes);
    PlantFolder folder(kPlantLayout + QStringList{"[Options]", "File=pipe.opt", kV2, "[PLANT]", "NAME=Anlage"});
    makeFifo(folder.folder() + QStringLiteral("/pipe.opt"));
    CBasePlant plant;
    EXPECT_EQ(folder.load(plant),
              QStringList{QStringLiteral("[-130]: Die Datei %1/pipe.opt ist keine gewöhnliche Datei und wird nicht gelesen")
                              .arg(folder.folder())});
    EXPECT_TRUE(boxes.boxes().empty());
}

// Machines and devices beyond the plant's limits, in both formats: the first excess is one
// message with the limit and the name, the rest is left out silently.
TEST(LoadLimits, MachinesAndDevicesBeyondTheLimitsAreLeftOut)
{
    const int machines = LoadLimits::Current().machines;
    const int devices = LoadLimits::Current().devices;
    RecordingMessageService boxes;
    ScopedMessageService inForce(&boxes);
    for (const bool v2 : {true, false}) {
        SCOPED_TRACE(v2 ? "version 2" : "INI");
        QStringList lines = kPlantLayout;
        if (v2)
            lines << kV2;
        lines << "[PLANT]";
        for (int m = 1; m <= machines + 2; ++m)
            lines << QStringLiteral("ENGINE%1=Maschine %1").arg(m);
        // The first machine has more devices than the whole plant may hold.
        lines << "[ENGINE1]";
        for (int t = 1; t <= devices + 2; ++t)
            lines << QStringLiteral("TOOL%1=Gerät %1").arg(t);
        PlantFolder folder(lines);
        CBasePlant plant;
        const QStringList messages = folder.load(plant);
        EXPECT_EQ(plant.GetEngines().GetCount(), machines);
        EXPECT_EQ(plant.GetTools().GetCount(), devices);
        // The INI reader reads each machine's devices before it takes the next machine; an INI
        // file has no lines, and its messages name none.
        const std::vector<int> expectedCodes = v2 ? std::vector<int>{-133, -134} : std::vector<int>{-144, -143};
        ASSERT_EQ(codesOf(messages), expectedCodes) << messages.join(u'\n').toStdString();
        const QString& machineMessage = messages[v2 ? 0 : 1];
        const QString& deviceMessage = messages[v2 ? 1 : 0];
        const QString at = v2 ? QStringLiteral(" (Datei: %1 - Zeile: %2)").arg(folder.path()).arg(kPlantLayout.size() + 3 + machines)
                              : QStringLiteral(" (Datei: %1)").arg(folder.path());
        EXPECT_EQ(machineMessage, QStringLiteral("[%1]: Die Anlage hat mehr als %2 Maschinen; 'Maschine %3' und weitere "
                                                 "werden nicht angelegt")
                                          .arg(v2 ? -133 : -143)
                                          .arg(machines)
                                          .arg(machines + 1)
                                      + at);
        EXPECT_TRUE(deviceMessage.startsWith(QStringLiteral("[%1]: Die Anlage hat mehr als %2 Geräte; 'Gerät %3' und weitere")
                                                 .arg(v2 ? -134 : -144)
                                                 .arg(devices)
                                                 .arg(devices + 1)))
            << deviceMessage.toStdString();
        EXPECT_TRUE(deviceMessage.endsWith(v2 ? QStringLiteral(" - Zeile: %1)").arg(kPlantLayout.size() + 3 + machines + 3 + devices)
                                              : QStringLiteral(" (Datei: %1)").arg(folder.path())))
            << deviceMessage.toStdString();
    }
}

TEST(LoadLimits, PagesAndPageItemsBeyondTheLimitsAreLeftOut)
{
    const LoadLimits& limits = LoadLimits::Current();
    QStringList device = {";&VIEW 1"};
    for (int item = 1; item <= limits.itemsPerPage + 3; ++item)
        device << QStringLiteral(";@UNSI%1,0,\"Wert 0000\",1").arg(item);
    device << ";&VIEW 2";
    for (int value = 0; value < limits.itemsPerPage + 3; ++value)
        device << QStringLiteral(";&UNSI%1,\"Wert 0000\",1").arg(value % 60);
    for (int page = 3; page <= limits.pages + 3; ++page)
        device << QStringLiteral(";&VIEW %1").arg(page) << ";@UNSI1,0,\"Wert 0000\",1";
    PlantFolder folder(oneDevice(QStringLiteral("device.asm")));
    folder.write(QStringLiteral("device.asm"), windowsText(device));
    CBasePlant plant;
    const QStringList messages = folder.load(plant);
    const QString at = QStringLiteral(" (Datei: device.asm - Zeile: %1)");
    EXPECT_EQ(messages,
              (QStringList{
                  QStringLiteral("[-136]: Die Seite 1 hat mehr als %1 Elemente; die weiteren werden nicht angelegt")
                          .arg(limits.itemsPerPage)
                      + at.arg(limits.itemsPerPage + 2),
                  QStringLiteral("[-145]: Die Seite 2 hat mehr als %1 Werte; die weiteren werden nicht angelegt")
                          .arg(limits.itemsPerPage)
                      + at.arg(2 * limits.itemsPerPage + 6),
                  QStringLiteral("[-135]: Die Anlage hat mehr als %1 Seiten; die Seite %2 und weitere werden nicht angelegt")
                          .arg(limits.pages)
                          .arg(limits.pages + 1)
                      + at.arg(2 * limits.itemsPerPage + 9 + 2 * (limits.pages + 1 - 3)),
              }));
    EXPECT_EQ(plant.GetViews().GetCount(), limits.pages);
    EXPECT_EQ(pageOf(plant, 1)->GetItems().GetCount(), limits.itemsPerPage);
    EXPECT_EQ(pageOf(plant, 2)->GetValues().GetCount(), limits.itemsPerPage);
    EXPECT_EQ(pageOf(plant, uint16_t(limits.pages))->GetItems().GetCount(), 1);
    EXPECT_EQ(pageOf(plant, uint16_t(limits.pages + 1)), nullptr);
}

// A machine or device that a limit leaves out goes with its sections: one message for the
// excess, not one per line of the sections; machines and devices that were never listed are
// still named line by line.
TEST(LoadLimits, WhatALimitLeavesOutIsSaidOnceNotPerLineOfItsSections)
{
    LoadLimits small;
    small.machines = 2;
    small.devices = 3;
    ScopedLoadLimits inForce(small);
    QStringList lines = kPlantLayout + QStringList{kV2, "[PLANT]"};
    for (int m = 1; m <= 4; ++m)
        lines << QStringLiteral("ENGINE%1=Maschine %1").arg(m);
    for (int m = 1; m <= 4; ++m) {
        lines << QStringLiteral("[ENGINE%1]").arg(m) << "TOOL1=Gerät 1" << "TOOL2=Gerät 2";
        for (int t = 1; t <= 2; ++t)
            lines << QStringLiteral("[ENGINE%1TOOL%2]").arg(m).arg(t) << QStringLiteral("DEVICE_NR=%1").arg(10 * m + t)
                  << "CanRead=1" << "ASM-FILE=device.asm";
    }
    lines << "[ENGINE9]" << "TOOL1=Gerät 9" << "[ENGINE1TOOL9]" << "DEVICE_NR=9";
    PlantFolder folder(lines);
    folder.write(QStringLiteral("device.asm"), windowsText({"%TAB 0,0,0,3;!y10,\"Wert\",\"0\",1"}));
    CBasePlant plant;
    const QStringList messages = folder.load(plant);
    const int first = int(kPlantLayout.size()) + 3; // line of ENGINE1
    const auto lineOf = [&lines](const QString& text) { return int(lines.indexOf(text)) + 1; };
    const QString at = QStringLiteral(" (Datei: %1 - Zeile: %2)").arg(folder.path());
    EXPECT_EQ(messages,
              (QStringList{
                  "[-133]: Die Anlage hat mehr als 2 Maschinen; 'Maschine 3' und weitere werden nicht angelegt" + at.arg(first + 2),
                  // Machine 2's second device is the fourth.
                  "[-134]: Die Anlage hat mehr als 3 Geräte; 'Gerät 2' und weitere werden nicht angelegt"
                      + at.arg(lineOf("[ENGINE2]") + 2),
                  "[-116]: Nicht definierte Maschine 'ENGINE9'" + at.arg(lineOf("[ENGINE9]") + 1),
                  "[-117]: Nicht definiertes Gerät 'ENGINE1TOOL9'" + at.arg(lineOf("[ENGINE1TOOL9]") + 1),
              }));
    ASSERT_EQ(plant.GetEngines().GetCount(), 2);
    ASSERT_EQ(plant.GetTools().GetCount(), 3);
    for (int t = 0; t < 3; ++t) {
        const CBaseTool& tool = *plant.GetTools().GetTool(t);
        EXPECT_EQ(tool.GetDeviceNr(), t < 2 ? 11 + t : 21);
        EXPECT_EQ(tool.GetParameters().GetCount(), 1);
    }
}

// What a limit left out is known by its key, not by something a different key may share: a
// section that names no machine or device listed is said, whatever machines and devices were
// dropped. (Each pair of keys below shares its qHash value.)
TEST(LoadLimits, ASectionOfNoListedMachineOrDeviceIsSaidWhateverWasLeftOut)
{
    LoadLimits small;
    small.machines = 1;
    small.devices = 1;
    ScopedLoadLimits inForce(small);
    const QString droppedMachine = QStringLiteral("ENGINE48E5FB4D1299AFA1");
    const QString otherMachine = QStringLiteral("ENGINE15301AB088CF6268");
    const QString droppedTool = QStringLiteral("TOOL771AFDB702A608DB");
    const QString otherTool = QStringLiteral("TOOL29591A66603F0DC0");
    const QStringList lines = kPlantLayout
                              + QStringList{kV2, "[PLANT]", "ENGINE1=Maschine 1", droppedMachine + "=Maschine 2",
                                            "[ENGINE1]", "TOOL1=Gerät 1", droppedTool + "=Gerät 2",
                                            "[" + droppedMachine + "]", "TOOL1=Gerät 3",
                                            "[" + otherMachine + "]", "TOOL1=Gerät 4",
                                            "[ENGINE1" + droppedTool + "]", "DEVICE_NR=2",
                                            "[ENGINE1" + otherTool + "]", "DEVICE_NR=3"};
    PlantFolder folder(lines);
    CBasePlant plant;
    const QStringList messages = folder.load(plant);
    const auto lineOf = [&lines](const QString& text) { return int(lines.indexOf(text)) + 1; };
    const QString at = QStringLiteral(" (Datei: %1 - Zeile: %2)").arg(folder.path());
    EXPECT_EQ(messages, (QStringList{
                            "[-133]: Die Anlage hat mehr als 1 Maschinen; 'Maschine 2' und weitere werden nicht angelegt"
                                + at.arg(lineOf(droppedMachine + "=Maschine 2")),
                            "[-134]: Die Anlage hat mehr als 1 Geräte; 'Gerät 2' und weitere werden nicht angelegt"
                                + at.arg(lineOf(droppedTool + "=Gerät 2")),
                            "[-116]: Nicht definierte Maschine '" + otherMachine + "'"
                                + at.arg(lineOf("[" + otherMachine + "]") + 1),
                            "[-117]: Nicht definiertes Gerät 'ENGINE1" + otherTool + "'"
                                + at.arg(lineOf("[ENGINE1" + otherTool + "]") + 1),
                        }));
    EXPECT_EQ(plant.GetEngines().GetCount(), 1);
    EXPECT_EQ(plant.GetTools().GetCount(), 1);
}

// Windows and plain values of a page are limited apart, and each kind says so when it is full,
// whichever comes first.
TEST(LoadLimits, WindowsAndPlainValuesOfAPageEachSayWhenTheyAreFull)
{
    LoadLimits small;
    small.itemsPerPage = 2;
    ScopedLoadLimits inForce(small);
    const QStringList windows = {";@UNSI1,0,\"Wert 0000\",1", ";@UNSI2,1,\"Wert 0000\",1", ";@UNSI3,2,\"Wert 0000\",1"};
    const QStringList values = {";&UNSI3,\"Wert 0000\",1", ";&UNSI4,\"Wert 0000\",1", ";&UNSI5,\"Wert 0000\",1"};
    const QStringList device = QStringList{";&VIEW 1"} + windows + values + QStringList{";&VIEW 2"} + values + windows;
    PlantFolder folder(oneDevice(QStringLiteral("device.asm")));
    folder.write(QStringLiteral("device.asm"), windowsText(device));
    CBasePlant plant;
    const QString at = QStringLiteral(" (Datei: device.asm - Zeile: %1)");
    const QString fullOfWindows = QStringLiteral("[-136]: Die Seite %1 hat mehr als 2 Elemente; die weiteren werden nicht angelegt");
    const QString fullOfValues = QStringLiteral("[-145]: Die Seite %1 hat mehr als 2 Werte; die weiteren werden nicht angelegt");
    EXPECT_EQ(folder.load(plant), (QStringList{fullOfWindows.arg(1) + at.arg(4), fullOfValues.arg(1) + at.arg(7),
                                               fullOfValues.arg(2) + at.arg(11), fullOfWindows.arg(2) + at.arg(14)}));
    for (const uint16_t number : {uint16_t(1), uint16_t(2)}) {
        const CBaseView* page = pageOf(plant, number);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetItems().GetCount(), 2);
        EXPECT_EQ(page->GetValues().GetCount(), 2);
    }
}

TEST(LoadLimits, ATextListKeepsTheTextsItsMaskCanCountAndSaysSo)
{
    PlantFolder folder(oneDevice(QStringLiteral("device.asm")));
    folder.write(QStringLiteral("device.asm"),
                 windowsText({";* Betriebsarten", "%TAB 0,0,0,3;!M150,\"Betriebsart\",H'0003,5,\"Aus\",\"Hand\",\"Auto\","
                                                  "\"Test\",\"Service\"",
                              "%RC 0,0,0,3;!M151,\"Fernart\",H'0001,3,\"Aus\",\"Ein\",\"Halb\""}));
    CBasePlant plant;
    EXPECT_EQ(folder.load(plant),
              (QStringList{"[-137]: Die Textliste 'Betriebsart' hat mehr Texte, als ihre Maske zählen kann; sie behält die "
                           "ersten 4 (Datei: device.asm - Zeile: 2)",
                           "[-137]: Die Textliste 'Fernart' hat mehr Texte, als ihre Maske zählen kann; sie behält die "
                           "ersten 2 (Datei: device.asm - Zeile: 3)"}));
    const CBaseTool& tool = *plant.GetTools().GetTool(0);
    ASSERT_EQ(tool.GetParameters().GetCount(), 1);
    const auto* list = dynamic_cast<const CBaseValueMultitext*>(tool.GetParameters().GetValue(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTextCount(), 4);
    EXPECT_EQ(list->GetChoiceCount(), 4);
    EXPECT_EQ(tool.GetRemoteControl().GetCount(), 1);
}

TEST(LoadLimits, AViewLineCutShortIsReported)
{
    const QStringList device = {";&VIEW 1", ";@UNSI7,0,\"Wert 0000\",1", ";@UNSI8,1,\"Wert 0000\",1"};
    // Version 2: the ITEM key at the end of a cut file.
    {
        PlantFolder folder(oneDevice(QStringLiteral("device.asm")) + QStringList{"[VIEW1]", "ITEM7=5;6", "ITEM8=20"});
        folder.write(QStringLiteral("device.asm"), windowsText(device));
        CBasePlant plant;
        EXPECT_EQ(folder.load(plant),
                  QStringList{QStringLiteral("[-120]: Das Ansichtselement '20' besitzt nicht die korrekte Anzahl von "
                                             "Parametern (Datei: %1 - Zeile: %2)")
                                  .arg(folder.path())
                                  .arg(kPlantLayout.size() + 11)});
        const CBaseView* page = pageOf(plant, 1);
        ASSERT_EQ(page->GetItems().GetCount(), 2);
        EXPECT_EQ(static_cast<const CVisualWndValue*>(page->GetItems().GetAt(1))->GetX(), 20);
    }
    // INI: the window reads its ITEM key while the device file is read; the refused line is the
    // device file's, and goes with its window.
    {
        PlantFolder folder(kPlantLayout + QStringList{"[PLANT]", "ENGINE1=Maschine", "[ENGINE1]", "TOOL1=Gerät", "[ENGINE1TOOL1]",
                                                 "ASM-FILE=device.asm", "[VIEW1]", "ITEM7=5;6", "ITEM8=20"});
        folder.write(QStringLiteral("device.asm"), windowsText(device));
        CBasePlant plant;
        EXPECT_EQ(folder.load(plant), QStringList{"[-120]: Das Ansichtselement '20' besitzt nicht die korrekte Anzahl von "
                                                  "Parametern (Datei: device.asm - Zeile: 3)"});
        const CBaseView* page = pageOf(plant, 1);
        ASSERT_EQ(page->GetItems().GetCount(), 1);
        EXPECT_EQ(static_cast<const CVisualWndValue*>(page->GetItems().GetAt(0))->GetY(), 6);
    }
}

// A file that cannot be read and one that cannot be written name the same reason the same way.
TEST(LoadLimits, ReadAndWriteFailuresShareOneWording)
{
    for (const int error : {EACCES, EPERM, ELOOP, EIO, ENAMETOOLONG, ESTALE, EFBIG, EPROTO})
        EXPECT_EQ(UnreadableReason(error), SystemErrorText(error)) << error;
    EXPECT_EQ(UnreadableReason(EACCES), QStringLiteral("Der Zugriff wurde verweigert."));
}

} // namespace
} // namespace nb::test
