#pragma once
// The logic behind the main window's connect and disconnect: the connect command's checks,
// the dial on a worker, the link result with the game's routes and the last-used node, the
// elapsed time, the disconnect sequence, and the redials of a link that dropped.
//
// Everything here runs on the window's thread; the dial and the route installation run on a
// worker and come back through Scheduler::Post. The node is always taken by its name.

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "app/ConnectProgress.h"
#include "app/ConnectionView.h"
#include "app/Scheduler.h"
#include "app/TunnelPort.h"
#include "app/TunnelShutdown.h"
#include "core/LoginRecord.h"

inline const QString kTextAlreadyOnline =
    QStringLiteral("您的账号已经登录了加速服务器，请联系在线客服！");
inline const QString kTextChooseServer = QStringLiteral("请选择服务器，然后再启动加速！");
inline const QString kTextExpired = QStringLiteral("用户已经过期,请点击在线充值！");
inline const QString kTextExpiredStatus = QStringLiteral("用户已经过期，请购买服务！");
inline const QString kTextConnecting = QStringLiteral("正在连接...");
inline const QString kTextConnectFailed = QStringLiteral("连接失败，请重新连接..");
inline const QString kTextDisconnected = QStringLiteral("连接断开");
inline const QString kTextGameLocked =
    QStringLiteral("已经启动加速，无法修改游戏！确定修改，请先停止加速！");
inline const QString kTextNodeLocked =
    QStringLiteral("已经启动加速，无法修改IP！确定修改，请先停止加速！");
// A dropped link and its redials (%1: which redial).
inline const QString kTextRedialing = QStringLiteral("连接中断，正在重新连接（第%1次）...");
// %1: seconds until the next redial.
inline const QString kTextRedialPause = QStringLiteral("重新连接失败，%1秒后再试...");
// Connected, but the game's traffic does not all go through the tunnel (%1: the node).
inline const QString kTextNoTunnelAddress =
    QStringLiteral("已连接%1，但未取得隧道地址，游戏路由未添加！");
// %1: the node, %2: how many routes are missing.
inline const QString kTextRoutesMissing = QStringLiteral("已连接%1，但有%2条游戏路由未能添加！");

// The dial-up entry asks for a dropped link to be dialled again twice, a minute apart.
inline constexpr int kRedialCount = 2;
inline constexpr std::chrono::milliseconds kRedialPause{60000};
inline constexpr std::chrono::milliseconds kElapsedTick{1000};
// The last-used node is kept to these lengths.
inline constexpr int kLastNodeAddressChars = 49;
inline constexpr int kLastNodeNameChars = 99;

enum class SelectionMode {
    NotReady = -1,  // the connect command is ignored
    NodeTable = 0,  // the node box names a node of the node table
    LastUsed = 1,   // the last-used node from user.dat is dialled
};

struct NodeChoice {
    QString address;
    QString name;

    friend bool operator==(const NodeChoice&, const NodeChoice&) = default;
};

class ConnectionController {
public:
    enum class State {
        Ready,        // no link, no dial
        Dialing,      // the connect sequence's dial runs
        Connected,    // the link is up
        Redialing,    // the link dropped; a redial runs
        RedialPause,  // the link dropped; the next redial waits
    };

    // The tunnel port and the scheduler outlive the controller's workers.
    ConnectionController(ConnectionView& view, TunnelPort& tunnel,
                         std::shared_ptr<Scheduler> scheduler, LoginRecord record);
    ~ConnectionController();
    ConnectionController(const ConnectionController&) = delete;
    ConnectionController& operator=(const ConnectionController&) = delete;

    // The connect button 1017. Ignored while not ready and while a connect sequence runs.
    void ConnectCommand();
    // Command 32774: the connect sequence without the checks.
    void ConnectWithoutChecks();
    // The disconnect button 1016: the disconnect sequence, then the news view is refreshed.
    void DisconnectButton();
    // Commands 32775 and 32776: the disconnect sequence alone.
    void DisconnectCommand();
    // The game button 1051 and the node button 1052 may open their windows (false, after
    // saying why, while connected).
    bool MayChangeGame();
    bool MayChangeNode();
    // The window closes or the program ends: timers stop, a running dial is abandoned, the
    // link hung up and the hosts file restored, within `limit`. Later commands are ignored.
    void Shutdown(std::chrono::milliseconds limit = kTunnelShutdownLimit);

    // Start-up: not connected, not ready, elapsed time "00:00:00".
    void ResetForStartup();
    SelectionMode Mode() const { return mode_; }
    void SetMode(SelectionMode mode) { mode_ = mode; }
    const NodeChoice& LastUsedNode() const { return lastUsed_; }
    void SetLastUsedNode(const NodeChoice& node);

    State CurrentState() const { return state_; }
    // The connected flag: set from link-up until the user disconnects or the redials fail.
    bool Connected() const;
    const LoginRecord& Record() const { return record_; }

private:
    struct DialOutcome {
        bool up = false;
        std::optional<RouteReport> routes;  // when the game has a route key
    };

    void RunConnectSequence(const std::optional<NodeChoice>& boxNode);
    void StartDial();
    void OnDialResult(std::uint64_t attempt, const DialOutcome& outcome);
    void OnLinkResult(const DialOutcome& outcome);
    void OnRedialResult(const DialOutcome& outcome);
    void OnLinkEnded();
    void Redial();
    void Disconnect(bool refreshNews);
    void EnterReady(const QString& status);
    QString LinkStatusText(const DialOutcome& outcome) const;
    void StartElapsed();
    void ScheduleTick();
    void OnTick();
    void StopElapsed();
    void CancelRedialTimer();

    ConnectionView& view_;
    TunnelPort& tunnel_;
    std::shared_ptr<Scheduler> scheduler_;
    LoginRecord record_;
    ConnectProgress progress_;
    // Tasks coming back to the window thread find the controller through this.
    std::shared_ptr<ConnectionController*> self_;

    State state_ = State::Ready;
    SelectionMode mode_ = SelectionMode::NotReady;
    NodeChoice lastUsed_;
    NodeChoice dialTarget_;            // the node being dialled, and redialled after a drop
    std::optional<QString> routeKey_;  // of the game in the game box at connect time
    std::uint64_t attempt_ = 0;        // the dial whose result is awaited
    bool dialWorkerRunning_ = false;
    bool questionOpen_ = false;
    bool shutDown_ = false;
    int redialsLeft_ = 0;
    Scheduler::TimerId redialTimer_ = 0;
    Scheduler::TimerId tickTimer_ = 0;
    std::chrono::milliseconds linkUpAt_{0};
    std::int64_t shownSeconds_ = 0;
};
