// A 200-node list through parse, sort, regroup, grouped cache write and cache read.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/NodeTable.h"
#include "os/TextCodec.h"

namespace {

QByteArray NodeList200() {
    QString list;
    for (int i = 0; i < kMaxNodes; ++i) {
        if (i) list += u':';
        // 100 addresses, two nodes each, Chinese names, scattered presets.
        list += QString::fromUtf8("电信%1区").arg(i) +
                QString("-10.%1.%2.1-1-label%3-3,7,19-x-%4").arg(i % 100 / 10).arg(i % 10).arg(i).arg((i * 37) % 240);
    }
    return os::UnicodeToAnsi(list);
}

const QByteArray kList = NodeList200();

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NodeTable::Instance().LoadNodeListBytes(kList));
}
BENCHMARK(BM_Parse);

void BM_SortAndRegroup(benchmark::State& state) {
    NodeTable& table = NodeTable::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        table.PublishNodeCount(table.LoadNodeListBytes(kList));
        state.ResumeTiming();
        table.SortAddressTable();
        table.RegroupNodes();
    }
}
BENCHMARK(BM_SortAndRegroup);

void BM_GroupedCacheWrite(benchmark::State& state) {
    NodeTable& table = NodeTable::Instance();
    const int parsed = table.LoadNodeListBytes(kList);
    table.SortAddressTable();
    for (auto _ : state) benchmark::DoNotOptimize(table.WriteNodeCache(true, parsed));
}
BENCHMARK(BM_GroupedCacheWrite);

void BM_CacheRead(benchmark::State& state) {
    NodeTable& table = NodeTable::Instance();
    table.WriteNodeCache(true, table.LoadNodeListBytes(kList));
    for (auto _ : state) benchmark::DoNotOptimize(table.ReadNodeCache());
    state.counters["nodes"] = table.NodeCount();
}
BENCHMARK(BM_CacheRead);

void BM_WholeStartupPath(benchmark::State& state) {
    NodeTable& table = NodeTable::Instance();
    for (auto _ : state) {
        const int parsed = table.LoadNodeListBytes(kList);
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
    QTemporaryDir dir;  // seti.dat is written to the current directory
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
