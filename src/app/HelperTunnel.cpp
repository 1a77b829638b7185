/*
 * Talks to a separate helper process over a local stream socket to dial, hang up, install routes
 * and restore the hosts file. Call gives each request a fresh id and registers an empty slot for
 * it. It then sends the request and waits on the connection's condition variable until the reader
 * thread fills the slot or marks the connection broken. One reader thread per connection decodes
 * the replies and passes LinkEnded notices to the registered handler. Connect reuses a live
 * connection and replaces a broken one. mutex_ guards the current connection, the handler and the
 * shut-down flag.
 */
#include "app/HelperTunnel.h"

#include <QStringList>
#include <variant>

#include "core/DebugLog.h"
#include "core/MessageBoxPort.h"
#include "core/Settings.h"
#include "linkproto/LinkFrames.h"
#include "os/LocalStream.h"
#include "tunnel/RasQuillnet.h"

using linkproto::ErrorCode;
using linkproto::Reply;
using linkproto::ReplyKind;
using linkproto::Request;
using linkproto::RequestKind;

namespace {

// Route installs take milliseconds; the bound only catches a helper that hangs.
constexpr auto kRoutesLimit = std::chrono::seconds(60);
// How long a request that could not be sent waits for the reading of the helper's last words.
constexpr auto kClosingReadLimit = std::chrono::seconds(2);

// Each non-empty line of the helper's text becomes its own message box; empty text shows nothing.
void ShowHelperMessages(const QString& messages) {
    if (messages.isEmpty()) return;
    for (const QString& line : messages.split(u'\n', Qt::SkipEmptyParts)) ShowMessageBox(line);
}

}  // namespace

// Shared by the tunnel and its reader thread, so it lives until the last of them lets go. Its
// mutex guards pending, broken and refused, and replied wakes the callers waiting on them.
struct HelperTunnel::Connection {
    os::LocalStream stream;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable replied;
    std::map<quint32, std::optional<Reply>> pending;  // an empty slot still waits
    bool broken = false;
    bool refused = false;  // the helper said this peer may not use it
};

HelperTunnel::HelperTunnel(QString socketPath) : fixedSocketPath_(std::move(socketPath)) {}

HelperTunnel::~HelperTunnel() {
    CloseConnection();
}

std::shared_ptr<HelperTunnel::Connection> HelperTunnel::Current() const {
    std::lock_guard lock(mutex_);
    return connection_;
}

std::shared_ptr<HelperTunnel::Connection> HelperTunnel::Connect(Failure& failure) {
    failure = Failure::None;
    std::shared_ptr<Connection> stale;
    {
        std::lock_guard lock(mutex_);
        // The lock order is mutex_ first, then the connection's mutex; a connection not marked
        // broken is reused as is.
        if (connection_) {
            std::lock_guard connectionLock(connection_->mutex);
            if (!connection_->broken) return connection_;
        }
        stale = std::exchange(connection_, nullptr);
    }
    // Joined outside mutex_ because the stale reader's ConnectionBroke takes mutex_, so joining
    // while holding it could wait forever.
    if (stale && stale->reader.joinable()) stale->reader.join();

    // A path given to the constructor wins; otherwise the Tunnel/HelperSocket setting is used,
    // with its default.
    const QString path = !fixedSocketPath_.isEmpty()
                             ? fixedSocketPath_
                             : ReadConfig(u"Tunnel", u"HelperSocket", kDefaultHelperSocket);
    auto connection = std::make_shared<Connection>();
    os::LocalStream::ConnectError error;
    connection->stream = os::LocalStream::Connect(path, &error);
    // Only root's helper may dial for us and see the password.
    if (!connection->stream.IsOpen() || connection->stream.PeerUserId() != 0u) {
        LARKWAY_DEBUG() << "HelperTunnel: no helper at" << path;
        // The socket's own mode lets only root and the helper's group in.
        failure = error == os::LocalStream::ConnectError::NotPermitted ? Failure::Refused
                                                                         : Failure::Unavailable;
        return nullptr;
    }
    // The reader holds its own reference, so the Connection stays alive until the reader returns.
    connection->reader = std::thread([this, connection] { ReadReplies(connection); });
    std::lock_guard lock(mutex_);
    connection_ = connection;
    return connection;
}

quint32 HelperTunnel::NextId() {
    std::lock_guard lock(mutex_);
    if (nextId_ == 0) nextId_ = 1;  // 0 is the notices' id
    return nextId_++;
}

bool HelperTunnel::Send(Connection& connection, const Request& request) {
    const std::optional<QByteArray> frame =
        linkproto::Frame(linkproto::EncodeRequest(request), linkproto::kMaxRequestBytes);
    // When framing yields nothing, nothing is written and the request counts as unsent.
    return frame && connection.stream.WriteAll(*frame);
}

// Fire and forget: no slot is registered, so the reader drops any reply. With no connection,
// nothing is sent.
void HelperTunnel::Post(RequestKind kind) {
    const std::shared_ptr<Connection> connection = Current();
    if (!connection) return;
    Request request;
    request.kind = kind;
    request.id = NextId();
    Send(*connection, request);
}

std::optional<Reply> HelperTunnel::Call(const std::shared_ptr<Connection>& connection,
                                        Request request,
                                        std::optional<std::chrono::milliseconds> limit,
                                        bool* refused) {
    request.id = NextId();
    {
        std::lock_guard lock(connection->mutex);
        if (connection->broken) {
            // The helper may have refused and closed before this call began.
            if (refused) *refused = connection->refused;
            return std::nullopt;
        }
        // The empty slot goes in before sending, so a reply the reader gets before the wait begins
        // is kept.
        connection->pending[request.id];
    }
    const bool sent = Send(*connection, request);
    std::unique_lock lock(connection->mutex);
    const auto answered = [&] {
        return connection->broken || connection->pending[request.id].has_value();
    };
    // There are three waits: an unsent request waits up to kClosingReadLimit, a bounded call up to
    // limit, and any other call until it is answered or the connection breaks.
    if (!sent)
        // The helper closed its end: what it said before (a refusal) is still being read.
        connection->replied.wait_for(lock, kClosingReadLimit, answered);
    else if (limit)
        connection->replied.wait_for(lock, *limit, answered);
    else
        connection->replied.wait(lock, answered);
    // On a timeout or a broken connection the slot is still empty and nullopt is returned; erasing
    // the slot makes a late reply be dropped.
    std::optional<Reply> reply = std::move(connection->pending[request.id]);
    connection->pending.erase(request.id);
    if (refused) *refused = connection->refused;
    return reply;
}

void HelperTunnel::ReadReplies(std::shared_ptr<Connection> connection) {
    linkproto::FrameReader frames(linkproto::kMaxReplyBytes);
    char buffer[4096];
    for (;;) {
        const qsizetype n = connection->stream.Read(buffer, sizeof buffer);
        // End of stream or a read error ends the reader.
        if (n <= 0) break;
        frames.Append(QByteArrayView(buffer, n));
        QByteArray message;
        linkproto::FrameReader::Status status;
        bool broken = false;
        // Every whole frame received so far is handled before the next read.
        while ((status = frames.Next(message)) == linkproto::FrameReader::Status::Message) {
            const std::optional<Reply> reply = linkproto::DecodeReply(message);
            // A single undecodable reply is taken as a broken connection.
            if (!reply) {
                broken = true;
                break;
            }
            if (reply->kind == ReplyKind::LinkEnded) {
                // The exchange makes the handler fire once per link that was up, whichever comes
                // first, this notice or the broken connection.
                if (linkUp_.exchange(false)) {
                    LinkEndedHandler handler;
                    {
                        std::lock_guard lock(mutex_);
                        handler = handler_;
                    }
                    // The handler is copied under mutex_ and called outside it, on this reader
                    // thread.
                    if (handler) handler();
                }
                continue;
            }
            std::lock_guard lock(connection->mutex);
            // A refusal is kept on the connection, so any call can report it, even one whose id
            // does not match.
            if (reply->kind == ReplyKind::Error && reply->error == ErrorCode::Refused)
                connection->refused = true;
            const auto waiting = connection->pending.find(reply->id);
            // Replies with no waiting slot, such as those to posted requests and timed-out calls,
            // are dropped. notify_all wakes every caller, and each checks its own slot.
            if (waiting != connection->pending.end()) waiting->second = *reply;
            connection->replied.notify_all();
        }
        if (broken || status == linkproto::FrameReader::Status::Broken) break;
    }
    ConnectionBroke(connection);
}

void HelperTunnel::ConnectionBroke(const std::shared_ptr<Connection>& connection) {
    {
        std::lock_guard lock(connection->mutex);
        connection->broken = true;
        connection->replied.notify_all();
    }
    connection->stream.ShutDown();
    // The helper's end of the link went with it: a link or dial of ours counts as ended.
    bool wasUp = linkUp_.exchange(false);
    LinkEndedHandler handler;
    {
        std::lock_guard lock(mutex_);
        // A connection replaced by a newer one, or broken during shutdown, reports no link end.
        if (shutDown_ || connection_ != connection) return;
        handler = handler_;
    }
    if (wasUp && handler) handler();
}

bool HelperTunnel::Dial(const DialRequest& request) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return false;
    }
    // Cleared at each start so an abandon meant for an earlier dial does not cancel this one.
    abandoned_ = false;
    dialing_ = true;
    Failure failure;
    const std::shared_ptr<Connection> connection = Connect(failure);
    if (!connection) {
        dialing_ = false;
        // No box is shown when the user gave up while the connection was being made.
        if (!abandoned_)
            ShowMessageBox(failure == Failure::Refused ? kHelperRefusedMessage
                                                       : kHelperUnavailableMessage);
        return false;
    }
    // The helper refuses what it cannot act on; the message is the one pppd's refusal gives.
    if (!linkproto::IsAcceptableUserName(request.userName) ||
        !linkproto::IsAcceptablePassword(request.password)) {
        dialing_ = false;
        ShowMessageBox(kDialAuthenticationMessage);
        return false;
    }
    Request dial;
    dial.kind = RequestKind::Dial;
    dial.serverAddress = request.serverAddress;
    dial.userName = request.userName;
    dial.password = request.password;
    dial.optionSet = request.optionSet;
    bool refused = false;
    // No limit: a dial waits until a reply arrives or the connection breaks.
    const std::optional<Reply> reply = Call(connection, dial, std::nullopt, &refused);
    dialing_ = false;
    // The exchange also clears the flag for the next dial.
    if (abandoned_.exchange(false)) {
        // Given up: the helper hangs up what came up meanwhile.
        if (reply && reply->kind == ReplyKind::DialResult && reply->status == kRasStatusUp)
            HangUp();
        return false;
    }
    if (!reply) {
        ShowMessageBox(refused ? kHelperRefusedMessage : kHelperLostMessage);
        return false;
    }
    if (reply->kind == ReplyKind::Error) {
        ShowMessageBox(reply->error == ErrorCode::Busy ? kHelperBusyMessage
                                                       : kDialOtherFailureMessage);
        return false;
    }
    // Any other reply kind fails the dial without a message.
    if (reply->kind != ReplyKind::DialResult) return false;
    if (reply->status == kRasStatusUp) {
        linkUp_ = true;
        return true;
    }
    ShowHelperMessages(reply->message);
    return false;
}

void HelperTunnel::AbandonDial() {
    if (!dialing_) return;
    abandoned_ = true;
    Post(RequestKind::AbandonDial);
}

bool HelperTunnel::HangUp() {
    // Reports whether this side held a link; the hang-up request is sent either way.
    const bool held = linkUp_.exchange(false);
    Post(RequestKind::HangUp);
    return held;
}

bool HelperTunnel::IsLinkUp() const {
    return linkUp_;
}

void HelperTunnel::SetLinkEndedHandler(LinkEndedHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

RouteReport HelperTunnel::InstallRoutes(const QString& routeKey) {
    RouteReport report;
    const std::shared_ptr<Connection> connection = Current();
    if (!connection) return report;
    Request install;
    install.kind = RequestKind::InstallRoutes;
    install.routeKey = routeKey;
    // An unacceptable key sends nothing and returns the report as default-constructed.
    if (!linkproto::IsAcceptableRouteKey(routeKey)) return report;
    const std::optional<Reply> reply = Call(connection, install, kRoutesLimit);
    if (reply && reply->kind == ReplyKind::Error && reply->error == ErrorCode::UnknownRouteKey) {
        // As the in-process port reports a key without entries: the link is there, no route.
        report.tunnelAddressFound = true;
        return report;
    }
    if (!reply || reply->kind != ReplyKind::Routes) return report;
    ShowHelperMessages(reply->message);
    report.tunnelAddressFound = reply->flag;
    // Each line's destination, mask and installed flag is copied into the report in order.
    for (const linkproto::RouteLine& line : reply->routes)
        report.routes.push_back({line.destination, line.mask, line.installed});
    return report;
}

void HelperTunnel::RestoreHosts() {
    // Without a connection nothing of ours changed the hosts file; the helper restores it
    // itself when a connection that held a link closes.
    Post(RequestKind::RestoreHosts);
}

void HelperTunnel::Shutdown(std::chrono::milliseconds limit) {
    {
        std::lock_guard lock(mutex_);
        // Set first, so from here Dial returns false and a breaking connection reports no link
        // end.
        shutDown_ = true;
    }
    const std::shared_ptr<Connection> connection = Current();
    if (connection) {
        AbandonDial();
        HangUp();
        RestoreHosts();
        // The helper serves a connection's requests in order: once this one is answered,
        // the hang-up and the restore have been done.
        Request state;
        state.kind = RequestKind::LinkState;
        // Its reply is unused; the call only bounds the wait for the earlier requests by limit.
        Call(connection, state, limit);
    }
    CloseConnection();
}

void HelperTunnel::CloseConnection() {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = std::exchange(connection_, nullptr);
    }
    if (!connection) return;
    connection->stream.ShutDown();
    if (connection->reader.joinable()) {
        // A thread cannot join itself, since std::thread::join throws in that case, so when this
        // runs on the reader the thread is detached.
        if (connection->reader.get_id() == std::this_thread::get_id())
            connection->reader.detach();
        else
            connection->reader.join();
    }
}
