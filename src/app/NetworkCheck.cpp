#include "app/NetworkCheck.h"

#include <chrono>
#include <optional>
#include <thread>

#include <QStringList>

#include "core/DebugLog.h"
#include "core/MessageBoxPort.h"
#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "latency/LatencySurvey.h"
#include "os/Paths.h"
#include "os/TextCodec.h"
#include "service/HttpFetch.h"
#include "service/ServiceEndpoints.h"

namespace {

using View = std::shared_ptr<NetCheckView>;

constexpr int kStampBufferBytes = 400;
constexpr int kNodeListHeaderBytes = 2048;
constexpr int kNodeListBodyBytes = 40960;
// ipver takes part in the comparison with at most this many characters.
constexpr int kIpverChars = 32;

// One GET into fixed buffers; the body is the zero-terminated text the reply left.
FetchResult Get(const QString& url, int headerBytes, int bodyBytes, QByteArray* body) {
    HttpClient client;
    FetchedReply reply = FetchReply(client, url, HttpClient::kGet, headerBytes, bodyBytes);
    const qsizetype terminator = reply.body.indexOf('\0');
    *body = terminator < 0 ? reply.body : reply.body.left(terminator);
    return reply.result;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void ProgressWorker(View view) {
    view->CreateProgressBar();
    struct Stage {
        int to;
        int pauseMs;
    };
    int position = 0;
    for (const Stage stage : {Stage{50, 10}, Stage{90, 70}, Stage{100, 200}}) {
        for (; position < stage.to && NetworkState() == kNetStateFetching; ++position) {
            view->SetProgressPos(position);
            Pause(stage.pauseMs);
        }
        if (stage.to < 100) {
            position = stage.to;
            view->SetProgressPos(position);
        }
    }
    view->NetCheckDone();
    view->DestroyProgressBar();
}

void LogMeasuredAddresses() {
    QStringList entries;
    for (const AddressEntry& entry : NodeTable::Instance().Addresses())
        entries << QString("%1 %2 ms").arg(entry.address).arg(entry.latency);
    LARKWAY_DEBUG() << "network check: addresses measured, fastest first:" << entries.join(", ");
}

// Some address met a socket error and none answered: no echo could be sent at all (no
// permission to open an ICMP socket, or no network). Every row would show 501 ms with no
// reason given, so the player is told. Shown from a worker of its own: the check goes on.
void TellWhenNothingCouldBeMeasured() {
    bool socketError = false;
    for (const AddressEntry& entry : NodeTable::Instance().Addresses()) {
        if (entry.latency > 0 && entry.latency < kLatencyNoReply) return;
        socketError = socketError || entry.latency == kLatencySocketError;
    }
    if (socketError) StartWorker([] { ShowMessageBox(kTextCannotMeasure); });
}

void AddressPingWorker(View view) {
    PingUnmeasured();
    NodeTable::Instance().SortAddressTable();
    LogMeasuredAddresses();
    TellWhenNothingCouldBeMeasured();
    view->NetCheckDone();
    SetNetworkState(kNetStateMeasured);
}

void CachePingWorker() {
    PingAll();
    NodeTable::Instance().SortAddressTable();
    NodeTable::Instance().RegroupNodes();
    LogMeasuredAddresses();
    TellWhenNothingCouldBeMeasured();
    SetNetworkState(kNetStateMeasured);
}

// newStamp: the service's stamp of the list about to be fetched, stored as ipver once that
// list is cached; nothing on a first run.
void NetworkCheckWorker(View view, std::optional<QByteArray> newStamp) {
    view->SetStatusText(NetworkState() == kNetStateUpdateDue ? kTextUpdatingNetwork
                                                             : kTextFirstNetworkCheck);
    SetNetworkState(kNetStateFetching);
    StartWorker([view] { ProgressWorker(view); });

    QByteArray body;
    const FetchResult fetched = Get(NodeListUrl(), kNodeListHeaderBytes, kNodeListBodyBytes, &body);
    if (fetched != FetchResult::Read) {
        // Nothing more will come: the progress bars and the node list window stop waiting.
        SetNetworkState(kNetStateFailed);
        ShowMessageBox(fetched == FetchResult::NotSent ? kTextCannotReachServer
                                                       : kTextServerCommError);
        return;
    }
    const int parsed = NodeTable::Instance().LoadNodeListBytes(body);
    // A reply that yields no node (an error page in place of the list) is a failed fetch:
    // the cache and its stamp stay for the next start.
    if (parsed == 0) {
        SetNetworkState(kNetStateFailed);
        ShowMessageBox(kTextServerCommError);
        return;
    }

    // The address ping worker ends by setting the state to "measured"; the cache is written
    // only after that.
    std::thread addressPing([view] { AddressPingWorker(view); });
    addressPing.join();

    // Creating the file publishes the node count; when it cannot be created the count stays 0.
    // ipver names the list that seti.dat holds, so it changes only once the new list is there.
    // A stamp with a line break is refused by the settings file: it could write keys of the
    // sender's choosing. The list is then fetched again at the next start.
    if (NodeTable::Instance().WriteNodeCache(true, parsed) && newStamp)
        WriteSetting(u"Information", u"ipver", os::AnsiToUnicode(*newStamp));
}

}  // namespace

void StartNetworkCheck(View view) {
    if (!os::FileExists(NodeTable::CachePath())) {
        StartWorker([view] { NetworkCheckWorker(view, std::nullopt); });
        return;
    }
    QByteArray stamp;
    if (Get(NodeListStampUrl(), kStampBufferBytes, kStampBufferBytes, &stamp) == FetchResult::NotSent) {
        ShowMessageBox(kTextCannotReachServer);
        return;
    }
    const QByteArray ipver =
        os::UnicodeToAnsi(ReadSetting(u"Information", u"ipver", u"", kIpverChars));
    if (ipver != stamp) {
        SetNetworkState(kNetStateUpdateDue);
        StartWorker([view, stamp] { NetworkCheckWorker(view, stamp); });
        return;
    }
    if (!NodeTable::Instance().ReadNodeCache()) {
        ShowMessageBox(kTextCacheLoadError);
        return;
    }
    SetNetworkState(kNetStateCacheLoaded);
    StartWorker([] { CachePingWorker(); });
}
