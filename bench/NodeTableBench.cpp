// A 200-node list through parse, sort, regroup, grouped cache write and cache read, and what
// the cache write's sync to disk costs.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/NodeTable.h"
#include "os/ReplaceFile.h"
#include "os/TextCodec.h"

namespace {

// As the service sends it: Chinese names, most nodes open to all 19 services, 100 addresses
// with two nodes each, scattered presets. Its cache text is about 24 KB.
QByteArray NodeList200() {
    QString allServices;
    for (int s = 1; s <= 19; ++s) allServices += (s > 1 ? QStringLiteral(",") : QString()) + QString::number(s);
    QString list;
    for (int i = 0; i < kMaxNodes; ++i) {
        if (i) list += u':';
        list += QString::fromUtf8("华南区广东深圳电信%1号网游加速专线（双线BGP）").arg(i) +
                QString("-121.%1.%2.%3-1-").arg(14 + i % 7).arg(i % 100).arg(100 + i % 90) +
                QString::fromUtf8("广东深圳电信线路") + u'-' +
                (i % 5 == 4 ? QStringLiteral("3,7,19") : allServices) +
                QString("-x-%1").arg((i * 37) % 240);
    }
    return os::UnicodeToAnsi(list);
}

// Made on first use: a namespace-scope copy would be converted before the text codec's own
// statics exist, and every Chinese character would come out as '?'.
const QByteArray& List() {
    static const QByteArray list = NodeList200();
    return list;
}

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NodeTable::Instance().LoadNodeListBytes(List()));
}
BENCHMARK(BM_Parse);

void BM_SortAndRegroup(benchmark::State& state) {
    NodeTable& table = NodeTable::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        table.PublishNodeCount(table.LoadNodeListBytes(List()));
        state.ResumeTiming();
        table.SortAddressTable();
        table.RegroupNodes();
    }
}
BENCHMARK(BM_SortAndRegroup);

void BM_GroupedCacheWrite(benchmark::State& state) {
    NodeTable& table = NodeTable::Instance();
    const int parsed = table.LoadNodeListBytes(List());
    table.SortAddressTable();
    for (auto _ : state) benchmark::DoNotOptimize(table.WriteNodeCache(true, parsed));
}
BENCHMARK(BM_GroupedCacheWrite);

// The cache file replaced with the bytes the grouped write makes: with the sync to disk that
// the cache write does (argument 1), and without it (argument 0).
void BM_CacheFileReplace(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    NodeTable& table = NodeTable::Instance();
    table.WriteNodeCache(true, table.LoadNodeListBytes(List()));
    QFile written(NodeTable::CachePath());
    written.open(QIODevice::ReadOnly);
    const QByteArray bytes = written.readAll();
    written.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            os::ReplaceFile(NodeTable::CachePath(), bytes, {.syncToDisk = sync}));
    state.SetLabel(sync ? "synced to disk" : "not synced");
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_CacheFileReplace)->Arg(1)->Arg(0);

void BM_CacheRead(benchmark::State& state) {
    NodeTable& table = NodeTable::Instance();
    table.WriteNodeCache(true, table.LoadNodeListBytes(List()));
    for (auto _ : state) benchmark::DoNotOptimize(table.ReadNodeCache());
    state.counters["nodes"] = table.NodeCount();
}
BENCHMARK(BM_CacheRead);

void BM_WholeStartupPath(benchmark::State& state) {
    NodeTable& table = NodeTable::Instance();
    for (auto _ : state) {
        const int parsed = table.LoadNodeListBytes(List());
        table.SortAddressTable();
        table.WriteNodeCache(true, parsed);
        table.ReadNodeCache();
        table.SortAddressTable();
        table.RegroupNodes();
    }
}
BENCHMARK(BM_WholeStartupPath);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // seti.dat is written to the current directory: a temporary folder beside the program, on
    // the disk the program's folder is on (a memory-backed /tmp would hide the sync's cost).
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-XXXXXX"));
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
