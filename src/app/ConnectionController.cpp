/*
 * Runs the connect, disconnect and redial logic on the window thread as a small state machine. A
 * dial runs on a scheduler worker and posts its outcome back, tagged with an attempt number.
 * Disconnect and Shutdown bump that number, so a stale outcome only gets its link hung up. A drop
 * reported by the tunnel is redialled up to kRedialCount times with a pause between tries. Posted
 * tasks reach the controller through a weak pointer to self_, so a task that runs after
 * destruction does nothing.
 */
#include "app/ConnectionController.h"

#include "app/ElapsedTime.h"
#include "core/MessageBoxPort.h"
#include "core/NodeTable.h"
#include "latency/LatencyWords.h"
#include "tunnel/GameList.h"
#include "tunnel/PeersFile.h"
#include "tunnel/UserFile.h"

namespace {

// The first node of the table with exactly this name, copied: a regroup of the table while
// the dial runs cannot change which node is dialled.
std::optional<NodeChoice> FindNodeByName(const QString& name, int* latency) {
    // Scans in table order and stops at the first match; latency is written only when a node is
    // found, so callers preset it.
    for (const Node& node : NodeTable::Instance().Nodes()) {
        if (node.serverName != name) continue;
        *latency = node.latency;
        return NodeChoice{node.serverAddress, node.serverName};
    }
    return std::nullopt;
}

}  // namespace

ConnectionController::ConnectionController(ConnectionView& view, TunnelPort& tunnel,
                                           std::shared_ptr<Scheduler> scheduler, LoginRecord record)
    : view_(view),
      tunnel_(tunnel),
      scheduler_(std::move(scheduler)),
      record_(std::move(record)),
      progress_(view, scheduler_),
      self_(std::make_shared<ConnectionController*>(this)) {
    // The handler only posts, so state is touched on the window thread alone, and the weak pointer
    // turns a task that runs after destruction into nothing.
    tunnel_.SetLinkEndedHandler(
        [scheduler = scheduler_, self = std::weak_ptr<ConnectionController*>(self_)] {
            scheduler->Post([self] {
                if (const auto controller = self.lock()) (*controller)->OnLinkEnded();
            });
        });
}

ConnectionController::~ConnectionController() {
    tunnel_.SetLinkEndedHandler({});
    // A dial still running brings up a link nobody would hang up.
    if (dialWorkerRunning_) tunnel_.AbandonDial();
    StopElapsed();
    CancelRedialTimer();
}

void ConnectionController::ConnectCommand() {
    // Answering a question lets window messages run, and with them another press.
    if (shutDown_ || questionOpen_ || mode_ == SelectionMode::NotReady) return;
    // A second press during a dial is ignored, as is one made while an abandoned dial's worker has
    // not yet reported.
    if (state_ == State::Dialing || dialWorkerRunning_) return;
    if (record_.alreadyOnline) {
        ShowMessageBox(kTextAlreadyOnline);
        return;
    }
    const QString nodeText = view_.NodeText();
    if (nodeText.isEmpty()) {
        ShowMessageBox(kTextChooseServer);
        return;
    }
    int latency = 0;
    const std::optional<NodeChoice> boxNode = FindNodeByName(nodeText, &latency);
    // While connected or redialling, the same command disconnects, without refreshing the news
    // view.
    if (Connected()) {
        Disconnect(false);
        return;
    }
    if (record_.expired) {
        ShowMessageBox(kTextExpired);
        view_.SetStatusText(kTextExpiredStatus);
        return;
    }
    if (boxNode) {
        questionOpen_ = true;
        // The flag blocks a nested press while the question is open. Afterwards the state is
        // checked again, because the messages it let run may have disconnected, shut down or
        // started a dial.
        const bool go = ConfirmSlowLine(latency);
        questionOpen_ = false;
        if (!go || shutDown_ || state_ != State::Ready || dialWorkerRunning_) return;
    }
    RunConnectSequence(boxNode);
}

void ConnectionController::ConnectWithoutChecks() {
    if (shutDown_ || state_ != State::Ready || dialWorkerRunning_) return;
    int latency = 0;
    RunConnectSequence(FindNodeByName(view_.NodeText(), &latency));
}

void ConnectionController::RunConnectSequence(const std::optional<NodeChoice>& boxNode) {
    // First: the view lets window messages run, and a press then finds the sequence running.
    state_ = State::Dialing;
    view_.ShowConnectingPicture(true);
    view_.ShowLinkButton(LinkButton::Neither);
    // In table mode, a node name not found in the table leaves an empty NodeChoice as the target.
    if (mode_ == SelectionMode::LastUsed)
        dialTarget_ = lastUsed_;
    else
        dialTarget_ = boxNode.value_or(NodeChoice{});
    view_.SetStatusText(kTextConnecting);
    progress_.Start();
    routeKey_ = FindRouteKey(view_.GameText());
    StartDial();
}

void ConnectionController::StartDial() {
    // Each dial gets a new attempt number; OnDialResult acts only on the one still equal to
    // attempt_.
    const std::uint64_t attempt = ++attempt_;
    dialWorkerRunning_ = true;
    const DialRequest request{dialTarget_.address, record_.userName, record_.password,
                              kOptionSetGameRoutesOnly};
    scheduler_->RunOnWorker([tunnel = &tunnel_, scheduler = scheduler_,
                             self = std::weak_ptr<ConnectionController*>(self_), attempt, request,
                             routeKey = routeKey_] {
        DialOutcome outcome;
        outcome.up = tunnel->Dial(request);
        // Routes are installed only on a link that came up, and only when the game has a route
        // key.
        if (outcome.up && routeKey) outcome.routes = tunnel->InstallRoutes(*routeKey);
        scheduler->Post([self, attempt, outcome] {
            if (const auto controller = self.lock()) (*controller)->OnDialResult(attempt, outcome);
        });
    });
}

void ConnectionController::OnDialResult(std::uint64_t attempt, const DialOutcome& outcome) {
    dialWorkerRunning_ = false;
    // Shutdown and Disconnect bump attempt_, so a result from before them fails this test.
    if (shutDown_ || attempt != attempt_) {
        // Given up while it ran: a link it brought up anyway is not kept.
        if (outcome.up) tunnel_.HangUp();
        return;
    }
    switch (state_) {
        case State::Dialing:
            OnLinkResult(outcome);
            break;
        case State::Redialing:
            OnRedialResult(outcome);
            break;
        // No dial result is wanted in the other states, so a link it brought up is hung up.
        default:
            if (outcome.up) tunnel_.HangUp();
            break;
    }
}

void ConnectionController::OnLinkResult(const DialOutcome& outcome) {
    view_.ShowConnectingPicture(false);
    if (outcome.up) {
        state_ = State::Connected;
        view_.ShowLinkButton(LinkButton::Disconnect);
        // Truncated to 49 and 99 characters, the same limits SetLastUsedNode keeps.
        lastUsed_ = {dialTarget_.address.left(kLastNodeAddressChars),
                     dialTarget_.name.left(kLastNodeNameChars)};
        // Kept at once: a way out that skips the close prompt still remembers the node.
        WriteUserFile(view_.GameText(), view_.GameItems(), lastUsed_.address, lastUsed_.name);
        view_.SetStatusText(LinkStatusText(outcome));
        StartElapsed();
        view_.SetChoiceBoxesEnabled(false);
    } else {
        state_ = State::Ready;
        view_.SetStatusText(kTextConnectFailed);
        view_.ShowLinkButton(LinkButton::Connect);
    }
    view_.RefreshNews();
    progress_.Finish();
}

QString ConnectionController::LinkStatusText(const DialOutcome& outcome) const {
    // With no route key there is no report, so the plain node name is shown. A missing tunnel
    // address outranks failed routes; two failed routes give kTextRoutesMissing with the name and
    // 2.
    if (!outcome.routes) return dialTarget_.name;
    if (!outcome.routes->tunnelAddressFound) return kTextNoTunnelAddress.arg(dialTarget_.name);
    const int failed = outcome.routes->FailedCount();
    if (failed > 0) return kTextRoutesMissing.arg(dialTarget_.name).arg(failed);
    return dialTarget_.name;
}

void ConnectionController::OnLinkEnded() {
    if (shutDown_ || state_ != State::Connected) return;
    StopElapsed();
    tunnel_.HangUp();  // whatever is left of the link
    // The redial budget starts again at every drop from Connected.
    redialsLeft_ = kRedialCount;
    Redial();
}

void ConnectionController::Redial() {
    redialTimer_ = 0;
    state_ = State::Redialing;
    // With kRedialCount 2, the first call shows 1 and leaves 1, and the second shows 2 and leaves
    // 0, so a failure of the second ends in Ready.
    const int number = kRedialCount - redialsLeft_ + 1;
    --redialsLeft_;
    view_.SetStatusText(kTextRedialing.arg(number));
    StartDial();
}

void ConnectionController::OnRedialResult(const DialOutcome& outcome) {
    // A successful redial returns to Connected; the disconnect button and the disabled choice
    // boxes from the first link-up are still in place.
    if (outcome.up) {
        state_ = State::Connected;
        view_.SetStatusText(LinkStatusText(outcome));
        StartElapsed();
        return;
    }
    if (redialsLeft_ > 0) {
        state_ = State::RedialPause;
        // kRedialPause of 60000 ms is shown as 60 seconds.
        view_.SetStatusText(kTextRedialPause.arg(kRedialPause.count() / 1000));
        redialTimer_ = scheduler_->Schedule(kRedialPause, [this] { Redial(); });
        return;
    }
    tunnel_.HangUp();
    EnterReady(kTextDisconnected);
}

void ConnectionController::DisconnectButton() {
    Disconnect(true);
}

void ConnectionController::DisconnectCommand() {
    Disconnect(false);
}

void ConnectionController::Disconnect(bool refreshNews) {
    if (shutDown_) return;
    StopElapsed();
    CancelRedialTimer();
    // A running dial is told to stop and its result is ignored; the hang-up below covers a link
    // that is already up.
    if (dialWorkerRunning_) {
        ++attempt_;  // its result no longer counts
        tunnel_.AbandonDial();
    }
    tunnel_.HangUp();
    progress_.Stop();
    view_.ShowConnectingPicture(false);
    EnterReady(kTextDisconnected);
    if (refreshNews) view_.RefreshNews();
}

void ConnectionController::EnterReady(const QString& status) {
    state_ = State::Ready;
    view_.ShowLinkButton(LinkButton::Connect);
    view_.SetChoiceBoxesEnabled(true);
    view_.SetStatusText(status);
}

bool ConnectionController::MayChangeGame() {
    if (!Connected()) return true;
    ShowMessageBox(kTextGameLocked);
    return false;
}

bool ConnectionController::MayChangeNode() {
    if (!Connected()) return true;
    ShowMessageBox(kTextNodeLocked);
    return false;
}

void ConnectionController::Shutdown(std::chrono::milliseconds limit) {
    if (shutDown_) return;
    shutDown_ = true;
    StopElapsed();
    CancelRedialTimer();
    progress_.Stop();
    // Any dial still running will find its attempt stale and hang up its link.
    ++attempt_;
    tunnel_.Shutdown(limit);
}

void ConnectionController::ResetForStartup() {
    StopElapsed();
    CancelRedialTimer();
    state_ = State::Ready;
    // NotReady makes ConnectCommand ignore presses until SetMode is called.
    mode_ = SelectionMode::NotReady;
    view_.SetElapsedText(ElapsedText(0));
}

void ConnectionController::SetLastUsedNode(const NodeChoice& node) {
    lastUsed_ = {node.address.left(kLastNodeAddressChars), node.name.left(kLastNodeNameChars)};
}

bool ConnectionController::Connected() const {
    // The redial states count as connected, so game and node stay locked and the connect command
    // disconnects during them.
    return state_ == State::Connected || state_ == State::Redialing || state_ == State::RedialPause;
}

void ConnectionController::StartElapsed() {
    StopElapsed();
    linkUpAt_ = scheduler_->Now();
    shownSeconds_ = 0;
    ScheduleTick();
}

void ConnectionController::ScheduleTick() {
    // Aimed at the next whole second since link-up, so late ticks never add up.
    const auto next = linkUpAt_ + kElapsedTick * (shownSeconds_ + 1);
    // Example: link-up at 10,000 ms with 3 s shown aims at 14,000. At 13,950 the delay is 50 ms,
    // and a tick already past that point gets 0.
    const auto delay = std::max(next - scheduler_->Now(), std::chrono::milliseconds(0));
    tickTimer_ = scheduler_->Schedule(delay, [this] { OnTick(); });
}

void ConnectionController::OnTick() {
    tickTimer_ = 0;
    // Whole seconds, rounded down: 3,999 ms since link-up gives 3.
    const std::int64_t seconds = (scheduler_->Now() - linkUpAt_) / kElapsedTick;
    // An early tick leaves the text alone, and the next tick aims at the same second again.
    if (seconds > shownSeconds_) {
        shownSeconds_ = seconds;
        view_.SetElapsedText(ElapsedText(seconds));
    }
    ScheduleTick();
}

void ConnectionController::StopElapsed() {
    if (tickTimer_) scheduler_->Cancel(tickTimer_);
    tickTimer_ = 0;
}

void ConnectionController::CancelRedialTimer() {
    if (redialTimer_) scheduler_->Cancel(redialTimer_);
    redialTimer_ = 0;
}
