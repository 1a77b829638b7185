#pragma once
// The tunnel port through the root link helper (larkway-helper), for a client that runs as an
// ordinary user. One connection to the helper's socket carries every request; the helper owns
// the link for this connection, so when this process ends, however, the helper hangs up.
//
// A thread of the port's own reads the helper's replies and notices. Dial and InstallRoutes
// wait for their reply (on workers); everything else only sends and returns at once. When the
// connection breaks (the helper ended) a link held or a dial running counts as ended: the
// link-ended handler runs and the next dial connects anew (the service manager restarts the
// helper on that connection).

#include <QString>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/TunnelPort.h"
#include "linkproto/LinkMessages.h"

inline const QString kDefaultHelperSocket = QStringLiteral("/run/larkway/helper.sock");
inline const QString kHelperUnavailableMessage = QStringLiteral(
    "无法连接到 Larkway 连接助手（larkway-helper），请确认它已安装并在运行。");
inline const QString kHelperRefusedMessage = QStringLiteral(
    "当前用户无权使用 Larkway 连接助手，请将用户加入 larkway 组后重新登录。");
inline const QString kHelperLostMessage =
    QStringLiteral("Larkway 连接助手意外停止，请重新连接。");
inline const QString kHelperBusyMessage =
    QStringLiteral("另一个 Larkway 客户端正在使用连接，请先断开它。");

class HelperTunnel : public TunnelPort {
public:
    // The socket's path is read from setting.ini's [Tunnel] HelperSocket at each connect
    // (kDefaultHelperSocket when unset); `socketPath` fixes it instead.
    explicit HelperTunnel(QString socketPath = {});
    // Closes the connection: the helper hangs up what this process held.
    ~HelperTunnel() override;
    HelperTunnel(const HelperTunnel&) = delete;
    HelperTunnel& operator=(const HelperTunnel&) = delete;

    bool Dial(const DialRequest& request) override;
    void AbandonDial() override;
    bool HangUp() override;
    bool IsLinkUp() const override;
    void SetLinkEndedHandler(LinkEndedHandler handler) override;
    RouteReport InstallRoutes(const QString& routeKey) override;
    void RestoreHosts() override;
    void Shutdown(std::chrono::milliseconds limit) override;

private:
    struct Connection;
    enum class Failure { None, Unavailable, Refused };

    std::shared_ptr<Connection> Connect(Failure& failure);
    std::shared_ptr<Connection> Current() const;
    quint32 NextId();
    bool Send(Connection& connection, const linkproto::Request& request);
    // Sends a request of no fields on the current connection, if any, without waiting.
    void Post(linkproto::RequestKind kind);
    // Sends and waits for the reply; nullopt when the connection broke first or the limit
    // passed. With `refused`, tells whether the helper refused this peer.
    std::optional<linkproto::Reply> Call(const std::shared_ptr<Connection>& connection,
                                         linkproto::Request request,
                                         std::optional<std::chrono::milliseconds> limit,
                                         bool* refused = nullptr);
    void ReadReplies(std::shared_ptr<Connection> connection);
    void ConnectionBroke(const std::shared_ptr<Connection>& connection);
    void CloseConnection();

    const QString fixedSocketPath_;
    mutable std::mutex mutex_;
    std::shared_ptr<Connection> connection_;
    LinkEndedHandler handler_;
    quint32 nextId_ = 1;
    bool shutDown_ = false;
    std::atomic_bool linkUp_ = false;
    std::atomic_bool dialing_ = false;
    std::atomic_bool abandoned_ = false;
};
