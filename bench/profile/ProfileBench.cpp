// Lookups in a 2,000-line plant file through the INI engine, cached and uncached, against one
// plain line-by-line read of the same file.
#include "BenchRatio.h"
#include "PrivateProfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using nb::PrivateProfile;

namespace {

struct PlantFile {
    QTemporaryDir dir;
    QString path;
    PlantFile()
    {
        path = dir.filePath("plant.cfg");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("###CFG_VERSION2###\r\n; Demonstrationsanlage\r\n");
        int lines = 2;
        for (int s = 0; lines < 2000; ++s) {
            f.write(QByteArray("[Ger\xE4t") + QByteArray::number(s) + "]\r\n");
            ++lines;
            for (int k = 0; k < 19 && lines < 2000; ++k, ++lines)
                f.write("Key" + QByteArray::number(k) + "=Wert " + QByteArray::number(s * 100 + k) + "\r\n");
        }
    }
};

PlantFile& plant()
{
    static PlantFile p;
    return p;
}

void BM_ReadLines(benchmark::State& state)
{
    const QString path = plant().path;
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        qint64 n = 0;
        while (!f.atEnd())
            n += f.readLine().size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadLines);

void lookups(benchmark::State& state, bool cached)
{
    const QString path = plant().path;
    PrivateProfile::setCacheEnabled(cached);
    int i = 0;
    for (auto _ : state) {
        // A key near the end of the file: the worst place for a linear search.
        const int s = 90 + (i++ % 9);
        benchmark::DoNotOptimize(
            PrivateProfile::GetPrivateProfileString(QStringLiteral("Ger\u00e4t%1").arg(s), QStringLiteral("Key17"),
                                                    QString(), 260, path));
    }
    PrivateProfile::setCacheEnabled(true);
    state.SetItemsProcessed(state.iterations());
}

void BM_LookupCached(benchmark::State& state) { lookups(state, true); }
void BM_LookupUncached(benchmark::State& state) { lookups(state, false); }
BENCHMARK(BM_LookupCached);
BENCHMARK(BM_LookupUncached);

} // namespace

NB_BENCH_RATIO("BM_LookupCached", "BM_ReadLines");
NB_BENCH_RATIO("BM_LookupUncached", "BM_ReadLines");
