// Start-up to the first polled value: the application object with the program's own frame
// starts on a copy of the demonstration installation, opens its plant, connects through the
// demonstration driver and waits for the first status block the polling delivers; then it
// closes. The baseline loads the same plant alone (plant file, device files, pages).
//
// The running program at rest, started the same way and left alone with its polling:
//   BM_IdleGuiThreadCpu / BM_IdleWallTime     the user-interface thread's CPU time per second
//                                             of wall time on the demonstration plant, for
//                                             a few seconds after the first polled value
//   BM_Idle100GuiCpuPerValue / BM_Idle100PollingCpuPerValue
//                                             on a plant of 100 devices polled against the
//                                             demonstration driver: the user-interface
//                                             thread's CPU per polled value beside the
//                                             polling thread's (the busiest other thread)
#include "BenchRatio.h"

#include "AppSettings.h"
#include "MessageService.h"
#include "ModulePath.h"
#include "ProgramFrame.h"
#include "RegValue.h"
#include "RegistryStore.h"
#include "app/NorviApp.h"
#include "com/ComManager.h"
#include "doc/NorviDoc.h"
#include "frame/MainFrame.h"
#include "readers/MessageList.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/BaseTools.h"
#include "tree/ModelClasses.h"
#include "tree/ModelSettings.h"
#include "values/BaseValueArray.h"
#include "visual/VisualFactory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

using namespace nb;

namespace {

const QString kProductKey = QStringLiteral("Software\\Norvi\\Main");

// Message boxes would wait for a user: counted and answered at once.
class CountingMessages : public MessageService {
public:
    using MessageService::messageBox;
    int messageBox(const QString&, const QString&, unsigned type, unsigned) override
    {
        ++count;
        return defaultAnswer(type);
    }
    void beep(unsigned) override {}
    int count = 0;
};

// The demonstration installation in a folder of its own, with a registry folder of its own in
// which the demonstration driver is registered.
class Installation {
public:
    static Installation& instance()
    {
        static Installation installation;
        return installation;
    }
    QString plant() const { return m_dir.filePath(QStringLiteral("Demo.cfg")); }
    QString productInfo() const { return m_dir.filePath(QStringLiteral("INSTALL.INI")); }
    // The same installation opening a plant of 100 devices.
    QString productInfo100() const { return m_dir.filePath(QStringLiteral("INSTALL100.INI")); }
    bool ready() const { return m_ready; }
    CountingMessages& messages() { return m_messages; }

private:
    Installation()
    {
        qputenv("NB_REGISTRY_DIR", m_registry.path().toLocal8Bit());
        // Both runs read the plant with the same classes known.
        RegisterModelClasses();
        RegisterVisualClasses();
        QDirIterator it(QStringLiteral(NB_DEMO_FOLDER), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString target = m_dir.filePath(QDir(QStringLiteral(NB_DEMO_FOLDER)).relativeFilePath(source));
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(source, target);
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        }
        // DefaultCFG names the copy's plant; the check file goes beside the program under a name
        // of its own.
        QFile ini(productInfo());
        if (ini.open(QIODevice::ReadOnly)) {
            QByteArray text = ini.readAll();
            ini.close();
            text.replace("DefaultCFG=Demo.cfg", "DefaultCFG=" + plant().toUtf8());
            if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
                ini.write(text);
            ini.close();
        }
        writePlant100();
        m_checkFile = QStringLiteral("cfgcheck_bench_%1.log").arg(QCoreApplication::applicationPid());
        RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProductKey,
                                RegValue::fromString(QStringLiteral("CfgSyntaxCheckFile"), m_checkFile));
        m_ready = QProcess::execute(QStringLiteral(NB_REGDRIVER), {QStringLiteral("-s"), QStringLiteral(NB_PESCARY)}) == 0;
        m_slot = std::make_unique<ScopedMessageService>(&m_messages);
    }

    ~Installation() { QFile::remove(ModulePath::programDirectory() + m_checkFile); }

    // The demonstration plant's settings with ten machines of ten devices each, every device
    // with a small device file of its own kind and no pages; INSTALL100.INI opens it.
    void writePlant100()
    {
        QFile demo(plant());
        if (!demo.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = demo.readAll();
        const qsizetype marker = text.indexOf("###CFG_VERSION2###");
        if (marker < 0)
            return;
        QByteArray cfg = text.left(marker) + "###CFG_VERSION2###\r\n\r\n[PLANT]\r\nNAME=Hundert Geraete\r\n";
        for (int m = 1; m <= 10; ++m)
            cfg += "ENGINE" + QByteArray::number(m) + "=Maschine " + QByteArray::number(m) + "\r\n";
        for (int m = 1; m <= 10; ++m) {
            cfg += "\r\n[ENGINE" + QByteArray::number(m) + "]\r\n";
            for (int t = 1; t <= 10; ++t)
                cfg += "TOOL" + QByteArray::number(t) + "=Geraet " + QByteArray::number((m - 1) * 10 + t) + "\r\n";
        }
        for (int m = 1; m <= 10; ++m) {
            for (int t = 1; t <= 10; ++t) {
                cfg += "\r\n[ENGINE" + QByteArray::number(m) + "TOOL" + QByteArray::number(t) + "]\r\nDEVICE_NR="
                       + QByteArray::number((m - 1) * 10 + t) + "\r\nCanRead=1\r\nASM-FILE=Geraet.asm\r\n";
            }
        }
        QFile out(m_dir.filePath(QStringLiteral("Demo100.cfg")));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(cfg);
        out.close();
        QFile device(m_dir.filePath(QStringLiteral("Geraet.asm")));
        if (device.open(QIODevice::WriteOnly | QIODevice::Truncate))
            device.write(";* Geraet der Messung\r\n%TAB 0,1500,0,3;!y120,\"Drehzahl Sollwert\",\"0000 1/min\",1,0,3000\r\n"
                         "%TAB 0,0,0,1;!l133,\"Betriebsstunden\",\"000000 h\",1\r\n");
        device.close();
        QFile ini(productInfo());
        QFile ini100(productInfo100());
        if (ini.open(QIODevice::ReadOnly) && ini100.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QByteArray info = ini.readAll();
            info.replace("DefaultCFG=" + plant().toUtf8(), "DefaultCFG=" + out.fileName().toUtf8());
            ini100.write(info);
        }
    }

    QTemporaryDir m_registry;
    QTemporaryDir m_dir;
    QString m_checkFile;
    CountingMessages m_messages;
    std::unique_ptr<ScopedMessageService> m_slot;
    bool m_ready = false;
};

bool firstValuePolled(const CNorviApp& app)
{
    const CNorviDoc* doc = app.GetDocument();
    if (!doc || !doc->IsOpen())
        return false;
    const CBaseTools& tools = doc->GetPlant()->GetTools();
    for (int i = 0; i < tools.GetCount(); ++i) {
        const CBaseValueArray* block = tools.GetTool(i)->GetStatusBlock();
        if (block && block->IsValid() != 0)
            return true;
    }
    return false;
}

void BM_StartupToFirstPolledValue(benchmark::State& state)
{
    Installation& installation = Installation::instance();
    if (!installation.ready()) {
        state.SkipWithError("the demonstration driver could not be registered");
        return;
    }
    for (auto _ : state) {
        CNorviApp app;
        UseProgramFrame(app);
        app.SetProductInfoFile(installation.productInfo());
        if (!app.InitInstance({})) {
            state.SkipWithError("the program did not start");
            return;
        }
        const QDeadlineTimer deadline(60000);
        while (!firstValuePolled(app) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!firstValuePolled(app)) {
            state.SkipWithError("no value was polled");
            return;
        }
        state.PauseTiming();
        app.ExitInstance();
        state.ResumeTiming();
    }
    if (installation.messages().count != 0)
        state.SkipWithError("the start-up showed messages");
}
BENCHMARK(BM_StartupToFirstPolledValue)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of this thread, in seconds.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU time of every thread of the process, in seconds, from the scheduler's own account.
std::map<QString, double> allThreadsCpuSeconds()
{
    std::map<QString, double> cpu;
    QDirIterator it(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString task = it.next();
        QFile stat(task + QStringLiteral("/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        if (!fields.isEmpty())
            cpu[QFileInfo(task).fileName()] = fields.first().toDouble() / 1e9;
    }
    return cpu;
}

constexpr int kSettleMs = 3000;

struct IdleFigures {
    double wall = 0;
    double guiCpu = 0;
    // The busiest thread besides the user-interface thread: the polling thread.
    double pollingCpu = 0;
    uint64_t polled = 0;
    QString error;
};

// Starts the program on the product information, waits for the first polled value, lets the
// start-up settle and then measures the event loop running for the time without any input;
// then ends the program.
IdleFigures measureIdle(const QString& productInfo, int idleMs)
{
    IdleFigures figures;
    CNorviApp app;
    UseProgramFrame(app);
    app.SetProductInfoFile(productInfo);
    if (!app.InitInstance({})) {
        figures.error = QStringLiteral("the program did not start");
        return figures;
    }
    const QDeadlineTimer deadline(60000);
    while (!firstValuePolled(app) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    CComManager* manager = app.GetDocumentFrame() ? app.GetDocumentFrame()->GetComManager() : nullptr;
    if (!firstValuePolled(app) || !manager) {
        figures.error = QStringLiteral("no value was polled");
        app.ExitInstance();
        return figures;
    }
    // What the start-up left behind (the splash, the first drawing of the page) settles first.
    {
        QEventLoop settle;
        QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const std::map<QString, double> before = allThreadsCpuSeconds();
    const QString gui = QString::number(gettid());
    const double gui0 = threadCpuSeconds();
    const uint64_t served0 = manager->GetServedCount();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
    loop.exec();
    figures.guiCpu = threadCpuSeconds() - gui0;
    figures.wall = double(wall.nsecsElapsed()) / 1e9;
    figures.polled = manager->GetServedCount() - served0;
    for (const auto& [task, cpu] : allThreadsCpuSeconds()) {
        if (task == gui)
            continue;
        const auto was = before.find(task);
        figures.pollingCpu = std::max(figures.pollingCpu, cpu - (was == before.end() ? 0.0 : was->second));
    }
    app.ExitInstance();
    return figures;
}

const IdleFigures& demoIdle()
{
    static const IdleFigures figures = measureIdle(Installation::instance().productInfo(), 4000);
    return figures;
}

const IdleFigures& idle100()
{
    static const IdleFigures figures = measureIdle(Installation::instance().productInfo100(), 4000);
    return figures;
}

// One figure of a measurement as the time of a single iteration.
void reportFigure(benchmark::State& state, const IdleFigures& figures, double seconds)
{
    if (!Installation::instance().ready()) {
        state.SkipWithError("the demonstration driver could not be registered");
        return;
    }
    if (!figures.error.isEmpty()) {
        state.SkipWithError(qPrintable(figures.error));
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(seconds);
    state.counters["polled"] = double(figures.polled);
    state.counters["wall_s"] = figures.wall;
}

void BM_IdleGuiThreadCpu(benchmark::State& state)
{
    const IdleFigures& f = demoIdle();
    reportFigure(state, f, f.guiCpu);
}
BENCHMARK(BM_IdleGuiThreadCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleWallTime(benchmark::State& state)
{
    const IdleFigures& f = demoIdle();
    reportFigure(state, f, f.wall);
}
BENCHMARK(BM_IdleWallTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Idle100GuiCpuPerValue(benchmark::State& state)
{
    const IdleFigures& f = idle100();
    if (f.error.isEmpty() && f.polled == 0) {
        state.SkipWithError("nothing was polled");
        return;
    }
    reportFigure(state, f, f.guiCpu / double(std::max<uint64_t>(f.polled, 1)));
}
BENCHMARK(BM_Idle100GuiCpuPerValue)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Idle100PollingCpuPerValue(benchmark::State& state)
{
    const IdleFigures& f = idle100();
    if (f.error.isEmpty() && f.polled == 0) {
        state.SkipWithError("nothing was polled");
        return;
    }
    reportFigure(state, f, f.pollingCpu / double(std::max<uint64_t>(f.polled, 1)));
}
BENCHMARK(BM_Idle100PollingCpuPerValue)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The baseline: the same plant loaded alone.
void BM_LoadPlant(benchmark::State& state)
{
    Installation& installation = Installation::instance();
    CAppSettings settings(kProductKey);
    ScopedModelSettings inForce(&settings);
    settings.SetIniFile(installation.plant());
    settings.ReloadConfigIds();
    for (auto _ : state) {
        CBasePlant plant;
        CMessageList list;
        plant.CreateOptions();
        plant.Load(installation.plant(), 2, &list);
        benchmark::DoNotOptimize(plant.GetTools().GetCount());
    }
}
BENCHMARK(BM_LoadPlant)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NB_BENCH_RATIO("BM_StartupToFirstPolledValue/real_time", "BM_LoadPlant/real_time");
// At most 0.01: the idle program uses no more than a hundredth of a core.
NB_BENCH_RATIO("BM_IdleGuiThreadCpu/iterations:1/manual_time", "BM_IdleWallTime/iterations:1/manual_time");
NB_BENCH_RATIO("BM_Idle100GuiCpuPerValue/iterations:1/manual_time",
               "BM_Idle100PollingCpuPerValue/iterations:1/manual_time");
