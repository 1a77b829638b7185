#include "app/NetworkCheck.h"

#include <chrono>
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

void AddressPingWorker(View view) {
    PingUnmeasured();
    NodeTable::Instance().SortAddressTable();
    LogMeasuredAddresses();
    view->NetCheckDone();
    SetNetworkState(kNetStateMeasured);
}

void CachePingWorker() {
    PingAll();
    NodeTable::Instance().SortAddressTable();
    NodeTable::Instance().RegroupNodes();
    LogMeasuredAddresses();
    SetNetworkState(kNetStateMeasured);
}

void NetworkCheckWorker(View view) {
    view->SetStatusText(NetworkState() == kNetStateUpdateDue ? kTextUpdatingNetwork
                                                             : kTextFirstNetworkCheck);
    SetNetworkState(kNetStateFetching);
    StartWorker([view] { ProgressWorker(view); });

    QByteArray body;
    switch (Get(NodeListUrl(), kNodeListHeaderBytes, kNodeListBodyBytes, &body)) {
        case FetchResult::NotSent: ShowMessageBox(kTextCannotReachServer); return;
        case FetchResult::NotRead: ShowMessageBox(kTextServerCommError); return;
        case FetchResult::Read: break;
    }
    const int parsed = NodeTable::Instance().LoadNodeListBytes(body);

    // The address ping worker ends by setting the state to "measured"; the cache is written
    // only after that.
    std::thread addressPing([view] { AddressPingWorker(view); });
    addressPing.join();

    // Creating the file publishes the node count; when it cannot be created the count stays 0.
    NodeTable::Instance().WriteNodeCache(true, parsed);
}

}  // namespace

void StartNetworkCheck(View view) {
    if (!os::FileExists(NodeTable::CachePath())) {
        StartWorker([view] { NetworkCheckWorker(view); });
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
        StartWorker([view] { NetworkCheckWorker(view); });
        // A stamp with a line break is refused by the settings file: it could write keys of
        // the sender's choosing. The list is then fetched again at the next start.
        WriteSetting(u"Information", u"ipver", os::AnsiToUnicode(stamp));
        return;
    }
    if (!NodeTable::Instance().ReadNodeCache()) {
        ShowMessageBox(kTextCacheLoadError);
        return;
    }
    SetNetworkState(kNetStateCacheLoaded);
    StartWorker([] { CachePingWorker(); });
}
