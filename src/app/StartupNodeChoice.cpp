/*
 * Prepares the main window's node choice. StartWorkers shows the reading status, fetches the
 * location page on a worker, posts the result back to the window thread and starts polling. Poll
 * runs every kStartupPollInterval until the notice is sent and either the read status is shown or
 * the check has ended. The notice refills the node box from the first nodes of the table that list
 * the account's service. Workers hold self_ only weakly, so a result posted after destruction is
 * dropped.
 */
#include "app/StartupNodeChoice.h"

#include "core/MessageBoxPort.h"
#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "os/TextCodec.h"
#include "service/HttpFetch.h"
#include "service/LocationReply.h"
#include "service/ServiceEndpoints.h"
#include "tunnel/GameList.h"
#include "tunnel/UserFile.h"

namespace {
constexpr int kLocationHeaderBytes = 2048;
}  // namespace

// Commas wrap both sides so a number cannot match inside a longer one: "3,12" becomes ",3,12,",
// which contains ",12," but not ",1,".
bool ServiceListContains(QStringView serviceList, int serviceNumber) {
    const QString list = u',' + serviceList.toString() + u',';
    return list.contains(u',' + QString::number(serviceNumber) + u',');
}

// Idle counts as ended too, so a check that never started is not waited for.
bool StartupCheckEnded() {
    const int state = NetworkState();
    return state == kNetStateMeasured || state == kNetStateFailed || state == kNetStateIdle;
}

// Any result other than Read gives an empty page; the body is cut at the first NUL so bytes past a
// terminator are not converted.
QByteArray FetchLocationPage() {
    HttpClient client;
    // The body buffer keeps one byte for its terminator.
    const FetchedReply reply = FetchReply(client, LocationPageUrl(), HttpClient::kGet,
                                          kLocationHeaderBytes, kLocationReplyBytes + 1);
    if (reply.result != FetchResult::Read) return {};
    const qsizetype terminator = reply.body.indexOf('\0');
    return terminator < 0 ? reply.body : reply.body.left(terminator);
}

// self_ holds this object's address; workers keep only a weak_ptr to it, and destroying self_ with
// the object makes their lock() fail.
StartupNodeChoice::StartupNodeChoice(ConnectionView& view, ConnectionController& controller,
                                     std::shared_ptr<Scheduler> scheduler, StartupSources sources)
    : view_(view),
      controller_(controller),
      scheduler_(std::move(scheduler)),
      sources_(std::move(sources)),
      self_(std::make_shared<StartupNodeChoice*>(this)) {}

// Cancelling the pending poll keeps its lambda, which captures this, from running after
// destruction.
StartupNodeChoice::~StartupNodeChoice() {
    if (pollTimer_) scheduler_->Cancel(pollTimer_);
}

void StartupNodeChoice::StartWorkers() {
    view_.SetNodeListStatusText(kTextReadingNodeList);
    // The scheduler is captured as a shared_ptr copy so the worker can still Post if the choice is
    // gone; the page is converted from ANSI and the extracted location is trimmed before posting.
    scheduler_->RunOnWorker([scheduler = scheduler_, fetch = sources_.fetchLocationPage,
                             self = std::weak_ptr<StartupNodeChoice*>(self_)] {
        const QByteArray page = fetch();
        const QString location = ExtractLocation(os::AnsiToUnicode(page)).left(kLocationMaxChars);
        // Runs on the window thread; setting locationDone_ and polling at once lets the notice go
        // out without waiting for the next tick.
        scheduler->Post([self, location] {
            const auto choice = self.lock();
            if (!choice) return;
            (*choice)->view_.SetLocationText(location);
            (*choice)->locationDone_ = true;
            (*choice)->Poll();
        });
    });
    // The first poll runs now so a node list already read is shown at once.
    Poll();
}

void StartupNodeChoice::Poll() {
    // Poll is reached both from its timer and from the posted location task, so any pending timer
    // is cancelled first and only one ever remains.
    if (pollTimer_) scheduler_->Cancel(pollTimer_);
    pollTimer_ = 0;
    if (!nodeListReadShown_) {
        const int state = NetworkState();
        if (state == kNetStateCacheLoaded || state == kNetStateMeasured) {
            view_.SetNodeListStatusText(kTextNodeListRead);
            nodeListReadShown_ = true;
        }
    }
    // The ranking has to be there before the node box is filled from it.
    if (!noticeSent_ && locationDone_ && sources_.checkEnded()) {
        // Set before the notice so a later poll never sends it twice.
        noticeSent_ = true;
        OnStartupNotice();
    }
    // The node list status waits for a table that a failed check never brings.
    if (!noticeSent_ || (!nodeListReadShown_ && !sources_.checkEnded()))
        pollTimer_ = scheduler_->Schedule(kStartupPollInterval, [this] { Poll(); });
}

void StartupNodeChoice::Reset() {
    controller_.ResetForStartup();
    GameTable::Instance().Reset();
    view_.RefreshNews();
}

// Without user.dat only accounts of service kServiceAskingForGame get a message. With a last node
// name that node is offered in LastUsed mode in an enabled box; otherwise a placeholder is shown
// and the box stays disabled until the notice.
void StartupNodeChoice::ApplyUserFile() {
    const std::optional<UserFileContent> content = ReadUserFile();
    if (!content) {
        if (controller_.Record().serviceNumber == kServiceAskingForGame)
            ShowMessageBox(kTextChooseGameFirst);
        return;
    }
    for (const QString& game : content->recentGames) view_.AddGameItem(game);
    controller_.SetLastUsedNode({content->lastNodeAddress, content->lastNodeName});
    if (!content->lastNodeName.isEmpty()) {
        view_.AddNodeItem(content->lastNodeName);
        controller_.SetMode(SelectionMode::LastUsed);
        view_.SetNodeBoxEnabled(true);
    } else {
        view_.AddNodeItem(kTextDetectingFastestNode);
        view_.SetNodeBoxEnabled(false);
    }
    view_.SelectFirstGameItem();
    view_.SelectFirstNodeItem();
}

void StartupNodeChoice::LoadGames() {
    LoadGameList(kGameListFailureMain);
}

void StartupNodeChoice::OnStartupNotice() {
    view_.SetNodeBoxEnabled(true);
    // Removes the first item, the last-used node or the placeholder that ApplyUserFile added.
    view_.RemoveFirstNodeItem();
    const std::vector<Node> nodes = NodeTable::Instance().Nodes();
    const int service = controller_.Record().serviceNumber;
    int offered = 0;
    for (const Node& node : nodes) {
        // At most kMaxOfferedNodes nodes are offered, counting only nodes whose service list holds
        // the account's service.
        if (offered == kMaxOfferedNodes) break;
        if (!ServiceListContains(node.serviceList, service)) continue;
        view_.AddNodeItem(node.serverName);
        ++offered;
    }
    view_.SelectFirstNodeItem();
    controller_.SetMode(SelectionMode::NodeTable);
    // A check that failed leaves the table empty: the cache on disk is better than nothing.
    if (!nodes.empty()) NodeTable::Instance().WriteNodeCache(false);
}
