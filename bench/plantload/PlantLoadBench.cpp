// Loading a plant of n devices, each with its own device file and page, against reading the
// same files line by line with the text reader (the least any reader must do), and the growth
// of a load from 10 to 100 devices. And a plant that lists far more machines than a plant may
// hold, against one that lists only those it keeps.
#include "BenchRatio.h"

#include "AppSettings.h"
#include "MessageTarget.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "TextFileReader.h"
#include "com/ComManager.h"
#include "readers/MessageList.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/ValueList.h"
#include "tree/ModelClasses.h"
#include "tree/ModelSettings.h"
#include "visual/VisualFactory.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <malloc.h>
#include <sys/resource.h>

using namespace nb;

namespace {

const QString kProductKey = QStringLiteral("Software\\Norvi\\Main");
constexpr int kDevicesPerMachine = 10;
constexpr int kItemsPerPage = 12;

void writeFile(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString& line : lines)
        file.write(line.toLatin1() + "\r\n");
}

// One device file: parameters of several kinds, a condition, remote control, event templates,
// a page of window items, plain values, fault values and recorded values.
QStringList deviceFile(int device)
{
    QStringList lines = {QStringLiteral(";* Gerätedatei %1").arg(device), ";!K \"Parameter\""};
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("%TAB 0,%1,0,3;!y%2,\"Wert %2\",\"0000 1/min\",1,0,3000").arg(i).arg(100 + i);
    lines << "%TAB 0,0,0,3;!M150,\"Betriebsart\",H'0003,3,\"Aus\",\"Hand\",\"Automatik\""
          << "%TAB 0,0,0,3;!f151,\"Meldungen\",\"0\",H'0005,0,\"Störung\",\"Wartung\""
          << "%IFBIT 2,H'0001"
          << "%TAB 0,0,0,3;!y152,\"Option\",\"0\",1"
          << "%ENDIF"
          << "%RC 0,0,0,3;!F503,\"Fernsteuerwort\",\"0000\""
          << ";=FSP0 H'0200" << ";=FSPL 50" << ";=FSPA 1,\"Start\"";
    lines << QStringLiteral(";&VIEW %1").arg(device);
    for (int item = 1; item <= kItemsPerPage; ++item)
        lines << QStringLiteral(";@UNSI%1,%2,\"Messwert %2 0000 V\",1").arg(item).arg(item - 1);
    lines << QStringLiteral(";@MORE%1,1,\"Zurück\"").arg(kItemsPerPage + 1);
    for (int value = 20; value < 30; ++value)
        lines << QStringLiteral(";&INTE%1,\"Temperatur %1 000.0 °C\",10").arg(value);
    lines << ";&FEHL30,H'0001,\"Störung\",\"\",1,H'0001" << ";&WRIT";
    for (int value = 0; value < 8; ++value)
        lines << QStringLiteral(";&UNSI%1,\"Messwert %1 0000 V\",1,0,500").arg(value);
    return lines;
}

// A version-2 plant of n devices in the folder; answers every file it wrote.
QStringList writePlant(const QString& folder, int devices)
{
    QStringList files;
    QStringList plant = {"[Config]", "DataBufferSize=1000", "VisValuesStartID=900", "VisValuesCount=69", "[Options]",
                         "Opt2=1", "###CFG_VERSION2###", "[PLANT]", "NAME=Bench"};
    const int machines = (devices + kDevicesPerMachine - 1) / kDevicesPerMachine;
    for (int m = 1; m <= machines; ++m)
        plant << QStringLiteral("ENGINE%1=Maschine %1").arg(m);
    for (int m = 1; m <= machines; ++m) {
        plant << QStringLiteral("[ENGINE%1]").arg(m);
        for (int t = 1; t <= kDevicesPerMachine && (m - 1) * kDevicesPerMachine + t <= devices; ++t)
            plant << QStringLiteral("TOOL%1=Gerät %1").arg(t);
    }
    for (int d = 1; d <= devices; ++d) {
        const int m = (d - 1) / kDevicesPerMachine + 1;
        const int t = (d - 1) % kDevicesPerMachine + 1;
        const QString device = QStringLiteral("geraet%1.asm").arg(d);
        plant << QStringLiteral("[ENGINE%1TOOL%2]").arg(m).arg(t) << QStringLiteral("DEVICE_NR=%1").arg(d)
              << "CanRead=1" << "ASM-FILE=" + device;
        writeFile(folder + u'/' + device, deviceFile(d));
        files << folder + u'/' + device;
    }
    for (int d = 1; d <= devices; ++d) {
        plant << QStringLiteral("[VIEW%1]").arg(d) << QStringLiteral("NAME=Seite %1").arg(d) << "LEVEL=0" << "TYPE=0";
        for (int item = 1; item <= kItemsPerPage; ++item)
            plant << QStringLiteral("ITEM%1=10;%2;-1;-1;-1;20").arg(item).arg(item * 22);
        plant << QStringLiteral("ITEM%1=10;300;100;28").arg(kItemsPerPage + 1);
    }
    const QString plantFile = folder + QStringLiteral("/plant.cfg");
    writeFile(plantFile, plant);
    files.prepend(plantFile);
    return files;
}

// A plant of one device per machine, all reading one small device file (about 90 bytes of plant
// file per machine: 100,000 machines make 9 MB). Version 2 or INI.
QStringList writeWidePlant(const QString& folder, int machines, bool v2)
{
    const QString plantFile = folder + QStringLiteral("/plant.cfg");
    QFile file(plantFile);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Written as it is made: the lines of the plant would take more memory than its load.
    const auto line = [&file](const QString& text) { file.write(text.toLatin1() + "\r\n"); };
    for (const char* text : {"[Config]", "DataBufferSize=1000", "VisValuesStartID=900", "VisValuesCount=69"})
        line(QLatin1String(text));
    if (v2)
        line(QStringLiteral("###CFG_VERSION2###"));
    line(QStringLiteral("[PLANT]"));
    line(QStringLiteral("NAME=Breit"));
    for (int m = 1; m <= machines; ++m)
        line(QStringLiteral("ENGINE%1=Maschine %1").arg(m));
    for (int m = 1; m <= machines; ++m) {
        line(QStringLiteral("[ENGINE%1]").arg(m));
        line(QStringLiteral("TOOL1=Gerät"));
        line(QStringLiteral("[ENGINE%1TOOL1]").arg(m));
        line(QStringLiteral("DEVICE_NR=%1").arg(m % 250));
        line(v2 ? QStringLiteral("CanRead=1") : QStringLiteral("CANREAD=1"));
        line(QStringLiteral("ASM-FILE=geraet.asm"));
    }
    writeFile(folder + QStringLiteral("/geraet.asm"),
              {"%TAB 0,0,0,3;!y10,\"Drehzahl\",\"0000 1/min\",1,0,3000", ";&VIEW 1", ";@UNSI1,0,\"Wert 0000 V\",1",
               ";&INTE1,\"Temperatur 000.0 °C\",10", ";&FEHL2,H'0001,\"Störung\",\"\",1,H'0001", ";&WRIT",
               ";&UNSI0,\"Wert 0000 V\",1,0,500"});
    return {plantFile, folder + QStringLiteral("/geraet.asm")};
}

// A plant of n devices in one machine that all name one device file of about kb KB of values.
QStringList writeSharedDevicePlant(const QString& folder, int devices, int kb)
{
    QStringList plant = {"[Config]", "DataBufferSize=1000", "VisValuesStartID=900", "VisValuesCount=69",
                         "###CFG_VERSION2###", "[PLANT]", "NAME=Geteilt", "ENGINE1=Maschine", "[ENGINE1]"};
    for (int d = 1; d <= devices; ++d)
        plant << QStringLiteral("TOOL%1=Gerät %1").arg(d);
    for (int d = 1; d <= devices; ++d)
        plant << QStringLiteral("[ENGINE1TOOL%1]").arg(d) << QStringLiteral("DEVICE_NR=%1").arg(d) << "CanRead=1"
              << "ASM-FILE=geraet.asm";
    writeFile(folder + QStringLiteral("/plant.cfg"), plant);
    QStringList device;
    qint64 bytes = 0;
    for (int i = 0; bytes < qint64(kb) * 1024; ++i) {
        device << QStringLiteral("%TAB 0,%1,0,3;!y%2,\"Wert %2\",\"0000 1/min\",1,0,3000").arg(i % 100).arg(100 + i % 800);
        bytes += device.back().size() + 2;
    }
    writeFile(folder + QStringLiteral("/geraet.asm"), device);
    return {folder + QStringLiteral("/plant.cfg"), folder + QStringLiteral("/geraet.asm")};
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// A registry of its own and one generated plant per device count, its file the settings' INI.
class Plants {
public:
    static Plants& instance()
    {
        static Plants plants;
        return plants;
    }
    // The files of the plant of n devices, the plant file first; the settings read that file.
    const QStringList& use(int devices)
    {
        return use(QString::number(devices), [devices](const QString& folder) { return writePlant(folder, devices); });
    }
    // The files of a plant of n devices on one shared device file of kb KB.
    const QStringList& useShared(int devices, int kb)
    {
        return use(QStringLiteral("shared%1x%2").arg(devices).arg(kb),
                   [devices, kb](const QString& folder) { return writeSharedDevicePlant(folder, devices, kb); });
    }
    // The demonstration driver registered, and the plant file named as the open one.
    void registerDriver(const QString& plantFile)
    {
        RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, kProductKey + QStringLiteral("\\Drivers"),
                                RegValue::fromString(QStringLiteral("Demo"), QStringLiteral(NB_PESCARY)));
        m_settings->SetRegString(QStringLiteral("CfgFile"), plantFile);
    }
    // What the document reads from the plant file in use before it loads it.
    void reloadSettings() { m_settings->ReloadConfigIds(); }
    // The files of a plant of one device per machine.
    const QStringList& useWide(int machines, bool v2)
    {
        return use(QStringLiteral("wide%1%2").arg(machines).arg(v2 ? "v2" : "ini"),
                   [=](const QString& folder) { return writeWidePlant(folder, machines, v2); });
    }

private:
    template <typename Write>
    const QStringList& use(const QString& name, Write write)
    {
        auto found = m_files.find(name);
        if (found == m_files.end()) {
            const QString folder = m_dir.filePath(name);
            QDir().mkpath(folder);
            found = m_files.emplace(name, write(folder)).first;
        }
        m_settings->SetIniFile(found->second.first());
        m_settings->ReloadConfigIds();
        return found->second;
    }

    Plants()
    {
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
        m_settings = std::make_unique<CAppSettings>(kProductKey);
        m_inForce = std::make_unique<ScopedModelSettings>(m_settings.get());
        RegisterModelClasses();
        RegisterVisualClasses();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<ScopedModelSettings> m_inForce;
    std::map<QString, QStringList> m_files;
};

void BM_LoadPlant(benchmark::State& state)
{
    const QStringList& files = Plants::instance().use(int(state.range(0)));
    int messages = 0;
    for (auto _ : state) {
        CBasePlant plant;
        CMessageList list;
        plant.Load(files.first(), 0, &list);
        messages += list.GetCount();
        benchmark::DoNotOptimize(plant.GetTools().GetCount());
    }
    if (messages != 0)
        state.SkipWithError("the generated plant gave load messages");
}
BENCHMARK(BM_LoadPlant)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The baseline: every line of the same files through the text reader, nothing parsed.
void BM_ReadLines(benchmark::State& state)
{
    const QStringList& files = Plants::instance().use(int(state.range(0)));
    for (auto _ : state) {
        qint64 characters = 0;
        for (const QString& path : files) {
            CTextFileReader reader;
            if (!reader.Open(path, "rt"))
                continue;
            QString line;
            while (reader.ReadLine(line, 512))
                characters += line.size();
        }
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_ReadLines)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// Opening a plant of n machines of one device each, version 2 (1) or INI (0), as the document
// does: the settings read from the plant file, then the load. Only the first 1000 machines are
// kept (LoadLimits), so opening 100,000 should cost about what opening 1000 costs plus reading
// the lines of the rest; the counter heapMB is the heap in use with the plant open.
void BM_OpenWidePlant(benchmark::State& state)
{
    Plants& plants = Plants::instance();
    const QStringList& files = plants.useWide(int(state.range(0)), state.range(1) != 0);
    double heap = 0;
    for (auto _ : state) {
        PrivateProfile::clearCache();
        plants.reloadSettings();
        CBasePlant plant;
        CMessageList list;
        plant.Load(files.first(), 0, &list);
        benchmark::DoNotOptimize(plant.GetTools().GetCount());
        heap = double(mallinfo2().uordblks) / (1024 * 1024);
    }
    state.counters["heapMB"] = heap;
}
BENCHMARK(BM_OpenWidePlant)
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The wide plant of n machines opened as the document opens it, with the demonstration driver
// selected, which reads its settings from the open plant file. Run alone: the counter peakMB is
// the process's peak, heapMB the heap in use with the plant open and the driver loaded.
void BM_OpenWidePlantWithDriver(benchmark::State& state)
{
    Plants& plants = Plants::instance();
    const QStringList& files = plants.useWide(int(state.range(0)), true);
    plants.registerDriver(files.first());
    double heap = 0;
    for (auto _ : state) {
        PrivateProfile::clearCache();
        plants.reloadSettings();
        CBasePlant plant;
        CMessageList list;
        plant.Load(files.first(), 0, &list);
        MessageTarget frame;
        CComManager manager(frame.ref(), kProductKey);
        if (manager.SelectDriver(QStringLiteral("Demo")) != 0) {
            state.SkipWithError("the demonstration driver cannot be selected");
            break;
        }
        heap = double(mallinfo2().uordblks) / (1024 * 1024);
    }
    state.counters["heapMB"] = heap;
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_OpenWidePlantWithDriver)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A plant whose n devices all name one device file of k KB: every device gets the whole file, as
// far as the plant's bound on definitions lets them (10 devices on 16 MB go beyond it). Run
// alone: peakMB is the process's peak; parameters what the devices keep together.
void BM_LoadSharedDeviceFile(benchmark::State& state)
{
    const QStringList& files = Plants::instance().useShared(int(state.range(0)), int(state.range(1)));
    double parameters = 0;
    double messages = 0;
    for (auto _ : state) {
        CBasePlant plant;
        CMessageList list;
        plant.Load(files.first(), 0, &list);
        parameters = 0;
        for (int t = 0; t < plant.GetTools().GetCount(); ++t)
            parameters += plant.GetTools().GetTool(t)->GetParameters().GetCount();
        messages = list.GetCount();
    }
    state.counters["peakMB"] = peakMegabytes();
    state.counters["parameters"] = parameters;
    state.counters["messages"] = messages;
}
BENCHMARK(BM_LoadSharedDeviceFile)
    ->Args({8, 2000})
    ->Args({64, 2000})
    ->Args({300, 64})
    ->Args({10, 16000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The baseline: the lines of the same plant file through the text reader.
void BM_ReadWidePlantLines(benchmark::State& state)
{
    const QStringList& files = Plants::instance().useWide(int(state.range(0)), true);
    for (auto _ : state) {
        CTextFileReader reader;
        if (!reader.Open(files.first(), "rt"))
            continue;
        qint64 characters = 0;
        QString line;
        while (reader.ReadLine(line, 512))
            characters += line.size();
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_ReadWidePlantLines)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

NB_BENCH_RATIO("BM_LoadPlant/10", "BM_ReadLines/10");
NB_BENCH_RATIO("BM_LoadPlant/100", "BM_ReadLines/100");
// Growth: 10 times the devices should cost about 10 times the time.
NB_BENCH_RATIO("BM_LoadPlant/25", "BM_LoadPlant/10");
NB_BENCH_RATIO("BM_LoadPlant/50", "BM_LoadPlant/10");
NB_BENCH_RATIO("BM_LoadPlant/100", "BM_LoadPlant/10");
NB_BENCH_RATIO("BM_ReadLines/100", "BM_ReadLines/10");
// What a plant of 100 times the machines costs when only the first 1000 are kept, and what its
// open costs against reading its lines.
NB_BENCH_RATIO("BM_OpenWidePlant/100000/1/iterations:3", "BM_OpenWidePlant/1000/1/iterations:3");
NB_BENCH_RATIO("BM_OpenWidePlant/100000/0/iterations:3", "BM_OpenWidePlant/1000/0/iterations:3");
NB_BENCH_RATIO("BM_OpenWidePlant/100000/1/iterations:3", "BM_ReadWidePlantLines/100000/iterations:3");
// A device file that many devices name costs what its devices keep: 8 times the devices, about 8
// times the time.
NB_BENCH_RATIO("BM_LoadSharedDeviceFile/64/2000/iterations:1", "BM_LoadSharedDeviceFile/8/2000/iterations:1");
