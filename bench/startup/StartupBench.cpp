// Start-up to the first polled value: the application object with the program's own frame
// starts on a copy of the demonstration installation, opens its plant, connects through the
// demonstration driver and waits for the first status block the polling delivers; then it
// closes. The baseline loads the same plant alone (plant file, device files, pages).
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
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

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
        m_checkFile = QStringLiteral("cfgcheck_bench_%1.log").arg(QCoreApplication::applicationPid());
        RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProductKey,
                                RegValue::fromString(QStringLiteral("CfgSyntaxCheckFile"), m_checkFile));
        m_ready = QProcess::execute(QStringLiteral(NB_REGDRIVER), {QStringLiteral("-s"), QStringLiteral(NB_PESCARY)}) == 0;
        m_slot = std::make_unique<ScopedMessageService>(&m_messages);
    }

    ~Installation() { QFile::remove(ModulePath::programDirectory() + m_checkFile); }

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
