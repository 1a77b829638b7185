/*
 * Runs the installed prober, or PingHost when none is installed, over the node table's address
 * entries and stores each result as that entry's latency. The prober sits behind a mutex so that
 * tests can swap it while surveys run on other threads.
 */
#include "latency/LatencySurvey.h"

#include <mutex>

#include "core/NodeTable.h"
#include "latency/PingHost.h"
#include "os/TextCodec.h"

namespace {

constexpr qsizetype kHostTextLimit = 259;

std::mutex g_proberMutex;
Prober g_prober;

enum class Which { Unmeasured, Every };

// Walks indexes from 0 and stops at the first index the table has no entry for; Unmeasured skips
// entries that already hold a latency.
void Survey(Which which) {
    NodeTable& table = NodeTable::Instance();
    for (int i = 0; i < table.AddressCount(); ++i) {
        const std::optional<AddressEntry> entry = table.AddressAt(i);
        if (!entry) break;
        if (which == Which::Unmeasured && entry->latency != kLatencyUnmeasured) continue;
        table.SetAddressLatency(i, Probe(ProbeHostText(entry->address)));
    }
}

}  // namespace

void InstallProber(Prober prober) {
    const std::lock_guard lock(g_proberMutex);
    g_prober = std::move(prober);
}

int Probe(const QByteArray& host) {
    // The prober is copied under the lock and called after the lock is released, so a probe that
    // blocks for a second never holds the mutex.
    Prober prober;
    {
        const std::lock_guard lock(g_proberMutex);
        prober = g_prober;
    }
    return prober ? prober(host) : PingHost(host);
}

QByteArray ProbeHostText(const QString& serverAddress) {
    return os::UnicodeToAnsi(serverAddress).left(kHostTextLimit);
}

void PingUnmeasured() { Survey(Which::Unmeasured); }

void PingAll() { Survey(Which::Every); }
