/*
 * Serves the helper's local socket and keeps one link owned by at most one connection. Accept
 * admits each connection up to the session limit, after checking its peer's credentials once. From
 * then on, Read feeds that session's FrameReader, decodes each complete frame and passes it to
 * Handle. Handle reads and changes owner_, linkHeld_, dialing_ and working_, which WorkDone,
 * LinkEnded and Close also change, all on the event loop's thread. A dial or route install runs on
 * worker_ through StartWork, and its reply comes back to the event loop through a queued call to
 * WorkDone. CheckIdle arms or stops the idle timer after each change of that state.
 */
#include "helper/LinkServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <variant>

#include "app/LocalTunnel.h"
#include "core/DebugLog.h"
#include "helper/PeerAccess.h"
#include "helper/ShownMessages.h"
#include "linkproto/LinkFrames.h"
#include "tunnel/RasQuillnet.h"
#include "tunnel/RouteList.h"

using linkproto::ErrorCode;
using linkproto::Reply;
using linkproto::ReplyKind;
using linkproto::Request;
using linkproto::RequestKind;

struct LinkServer::Session {
    quint64 id = 0;
    QLocalSocket* socket = nullptr;
    // A frame larger than kMaxRequestBytes makes Next report Broken.
    linkproto::FrameReader frames{linkproto::kMaxRequestBytes};
};

namespace {

// One client needs one connection; a few more serve tools and a second session.
constexpr size_t kMaxSessions = 16;

// Every field other than id and kind keeps Reply's default.
Reply MakeReply(quint32 id, ReplyKind kind) {
    Reply reply;
    reply.id = id;
    reply.kind = kind;
    return reply;
}

}  // namespace

LinkServer::LinkServer(LocalTunnel& tunnel, ShownMessages& messages, Options options,
                       QObject* parent)
    : QObject(parent), tunnel_(tunnel), messages_(messages), options_(options) {
    connect(&server_, &QLocalServer::newConnection, this, &LinkServer::Accept);
    idleTimer_.setSingleShot(true);
    // State is rechecked when the timer fires, and Idle is emitted only while there are still no
    // sessions, no owner and no work.
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        if (sessions_.empty() && !owner_ && !working_) emit Idle();
    });
    // The tunnel's watcher thread tells; the event loop acts.
    tunnel_.SetLinkEndedHandler(
        [this] { QMetaObject::invokeMethod(this, &LinkServer::LinkEnded, Qt::QueuedConnection); });
    // With idleExit set and no connection yet, the idle countdown starts at construction.
    CheckIdle();
}

LinkServer::~LinkServer() {
    // The handler is cleared first, so the watcher thread posts nothing more to this object while
    // it is destroyed.
    tunnel_.SetLinkEndedHandler({});
    // A running dial is abandoned before the join below, which waits for the worker's work to
    // return.
    if (dialing_) tunnel_.AbandonDial();
    if (worker_.joinable()) worker_.join();
    // abort drops each connection at once, without waiting for pending writes.
    for (auto& [id, session] : sessions_) session->socket->abort();
}

bool LinkServer::Adopt(int listeningFd) {
    return server_.listen(listeningFd);
}

bool LinkServer::Listen(const QString& path) {
    // Removes any socket file left at path, so listen can create a new one there.
    QLocalServer::removeServer(path);
    // Nobody but root and the group may connect, from the moment the socket exists.
    const mode_t previous = umask(0117);
    const bool listening = server_.listen(path);
    umask(previous);
    if (!listening) return false;
    const QByteArray native = QFile::encodeName(path);
    // Hands the file to root and the member group with exactly 0660; when either call fails the
    // result is false, though the server keeps listening.
    return chown(native.constData(), 0, options_.memberGroup) == 0 &&
           chmod(native.constData(), 0660) == 0;
}

void LinkServer::Accept() {
    // Takes every pending connection, since one newConnection signal may stand for several.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto session = std::make_unique<Session>();
        session->id = nextSessionId_++;
        session->socket = socket;
        // Parented to the server, a socket is deleted with it even if no deleteLater ever runs.
        socket->setParent(this);
        const quint64 id = session->id;
        const int fd = static_cast<int>(socket->socketDescriptor());
        // With 16 sessions open, a 17th gets a Busy error with id 0 and is closed; it is deleted
        // once it disconnects.
        if (sessions_.size() >= kMaxSessions) {
            qWarning("refused a connection: %zu are open already", sessions_.size());
            SendError(*session, 0, ErrorCode::Busy);
            socket->disconnectFromServer();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        // The peer is checked only here; a connection admitted now keeps its access for as long as
        // it stays open.
        if (!PeerMayUseHelper(fd, options_.memberGroup)) {
            const std::optional<PeerIdentity> peer = PeerOf(fd);
            qWarning("refused a connection from uid %d: not root and not in the helper's group",
                     peer ? static_cast<int>(peer->uid) : -1);
            SendError(*session, 0, ErrorCode::Refused);
            socket->disconnectFromServer();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        // The handlers capture the id, not the Session, so a signal arriving after Close finds
        // nothing through Find and returns.
        connect(socket, &QLocalSocket::readyRead, this, [this, id] { Read(id); });
        connect(socket, &QLocalSocket::disconnected, this, [this, id] { Close(id); });
        sessions_.emplace(id, std::move(session));
        // Any admitted connection stops the idle countdown; Close restarts it through CheckIdle.
        idleTimer_.stop();
    }
}

LinkServer::Session* LinkServer::Find(quint64 sessionId) {
    const auto found = sessions_.find(sessionId);
    return found == sessions_.end() ? nullptr : found->second.get();
}

void LinkServer::Read(quint64 sessionId) {
    Session* session = Find(sessionId);
    if (!session) return;
    // A read may hold part of a frame or several frames; the loop below takes each complete one.
    session->frames.Append(session->socket->readAll());
    for (;;) {
        QByteArray message;
        const auto status = session->frames.Next(message);
        // An incomplete frame stays buffered until the next readyRead.
        if (status == linkproto::FrameReader::Status::NeedMore) return;
        if (status == linkproto::FrameReader::Status::Broken) {
            qWarning("connection %llu: a frame past the request limit; closing it",
                     static_cast<unsigned long long>(sessionId));
            SendError(*session, 0, ErrorCode::Malformed);
            // Close destroys the session, so the loop must not touch session after it.
            Close(sessionId);
            return;
        }
        auto decoded = linkproto::DecodeRequest(message);
        if (auto* error = std::get_if<linkproto::RequestError>(&decoded)) {
            qWarning("connection %llu: malformed request (%s); closing it",
                     static_cast<unsigned long long>(sessionId), qPrintable(error->reason));
            // error->id is the request's id as far as it could be decoded, so the client can tell
            // which request failed.
            SendError(*session, error->id, ErrorCode::Malformed);
            Close(sessionId);
            return;
        }
        Handle(*session, std::get<Request>(decoded));
        // Handling may have closed the connection.
        session = Find(sessionId);
        // Anything Handle did may have led to Close, which frees the session, so it is looked up
        // again before the next frame.
        if (!session) return;
    }
}

void LinkServer::Handle(Session& session, const Request& request) {
    // Session ids start at 1, so owner_ at 0 (no owner) never counts as this connection's.
    const bool mine = owner_ == session.id;
    switch (request.kind) {
        case RequestKind::Dial: {
            // A new dial is refused while any work runs or another connection owns the link; the
            // owner itself may dial again once idle.
            if (working_ || (owner_ && !mine)) return SendError(session, request.id, ErrorCode::Busy);
            owner_ = session.id;
            // linkHeld_ stays false until WorkDone sees an Up status for this dial.
            linkHeld_ = false;
            dialing_ = true;
            // The fields are copied into the work, so the worker never reads request after Handle
            // returns.
            DialRequest dial{request.serverAddress, request.userName, request.password,
                             request.optionSet};
            StartWork(session, [this, id = request.id, dial] {
                Reply reply = MakeReply(id, ReplyKind::DialResult);
                const bool up = tunnel_.Dial(dial);
                reply.status = up ? kRasStatusUp : tunnel_.LastDialStatus();
                // A dial that failed never reports Up: if the last dial status still reads Up,
                // Other is sent instead.
                if (!up && reply.status == kRasStatusUp) reply.status = kRasStatusOther;
                reply.message = messages_.Take();
                return reply;
            });
            return;
        }
        case RequestKind::AbandonDial: {
            if (mine && dialing_) tunnel_.AbandonDial();
            Reply reply = MakeReply(request.id, ReplyKind::Done);
            // The flag tells whether there was a dial to abandon; the dial's own DialResult still
            // arrives later, through WorkDone.
            reply.flag = mine && dialing_;
            return Send(session, reply);
        }
        case RequestKind::HangUp: {
            // With no owner, any connection's HangUp succeeds with the flag false and changes
            // nothing.
            if (owner_ && !mine) return SendError(session, request.id, ErrorCode::NotOwner);
            Reply reply = MakeReply(request.id, ReplyKind::Done);
            // While the owner's dial runs, HangUp only abandons it; ownership ends in WorkDone,
            // when the dial returns.
            if (mine && dialing_) {
                tunnel_.AbandonDial();
            } else if (mine) {
                reply.flag = tunnel_.HangUp();
                ReleaseLink();
            }
            return Send(session, reply);
        }
        case RequestKind::LinkState: {
            Reply reply = MakeReply(request.id, ReplyKind::LinkState);
            // True only for the owner, after its dial came up, and while the tunnel still reports
            // the link up.
            reply.flag = mine && linkHeld_ && tunnel_.IsLinkUp();
            return Send(session, reply);
        }
        case RequestKind::InstallRoutes: {
            // The route key is checked before ownership, so an unknown key gives UnknownRouteKey
            // even to a connection that does not own the link.
            if (ReadRouteList(request.routeKey).empty()) {
                messages_.Take();  // a missing route list says so; the error says enough
                return SendError(session, request.id, ErrorCode::UnknownRouteKey);
            }
            if (!mine || !linkHeld_) return SendError(session, request.id, ErrorCode::NotOwner);
            // The owner holding its link can still be refused while its previous route install
            // runs.
            if (working_) return SendError(session, request.id, ErrorCode::Busy);
            StartWork(session, [this, id = request.id, key = request.routeKey] {
                Reply reply = MakeReply(id, ReplyKind::Routes);
                const RouteReport report = tunnel_.InstallRoutes(key);
                reply.flag = report.tunnelAddressFound;
                for (const InstalledRoute& route : report.routes)
                    reply.routes.push_back({route.destination, route.mask, route.installed});
                reply.message = messages_.Take();
                return reply;
            });
            return;
        }
        case RequestKind::RestoreHosts: {
            // The hosts file stays as it is while another connection's link needs it.
            if (owner_ && !mine) return SendError(session, request.id, ErrorCode::NotOwner);
            tunnel_.RestoreHosts();
            return Send(session, MakeReply(request.id, ReplyKind::Done));
        }
    }
}

void LinkServer::StartWork(Session& session, std::function<Reply()> work) {
    if (worker_.joinable()) worker_.join();  // the last one has posted its reply: it is done
    working_ = true;
    // The kind of work is fixed when it starts, and WorkDone uses this copy rather than reading
    // dialing_ then.
    const bool dial = dialing_;
    const quint64 sessionId = session.id;
    worker_ = std::thread([this, sessionId, dial, work = std::move(work)] {
        Reply reply = work();
        // The reply is copied into the queued call, so WorkDone runs on the event loop's thread,
        // not on the worker.
        QMetaObject::invokeMethod(
            this, [this, sessionId, dial, reply] { WorkDone(sessionId, reply, dial); },
            Qt::QueuedConnection);
    });
}

void LinkServer::WorkDone(quint64 sessionId, Reply reply, bool dial) {
    // The worker has posted this reply and is ending: collected now, it is never left behind
    // unjoined when the process ends through its way out.
    if (worker_.joinable()) worker_.join();
    working_ = false;
    if (dial) {
        dialing_ = false;
        const bool up = reply.status == kRasStatusUp;
        // Dial is refused while working_, so owner_ can differ here only because Close cleared it
        // during the dial.
        if (owner_ != sessionId) {
            // Its connection closed while it dialed: nobody will use this link.
            if (up) tunnel_.HangUp();
            // As in Close, the hosts file is restored once nobody owns the link.
            tunnel_.RestoreHosts();
        } else if (up) {
            linkHeld_ = true;
        } else {
            // A failed dial frees ownership, so any connection may dial next.
            owner_ = 0;
        }
    }
    // The reply is dropped when its connection has closed meanwhile.
    if (Session* session = Find(sessionId)) Send(*session, reply);
    CheckIdle();
}

void LinkServer::LinkEnded() {
    // Only a link that has come up and is owned is reported; an end while dialing is left to the
    // dial's own result.
    if (!owner_ || !linkHeld_) return;
    // Id 0 marks this as a notice that no request asked for.
    if (Session* session = Find(owner_)) Send(*session, MakeReply(0, ReplyKind::LinkEnded));
    ReleaseLink();
}

void LinkServer::ReleaseLink() {
    owner_ = 0;
    linkHeld_ = false;
    CheckIdle();
}

void LinkServer::Send(Session& session, const Reply& reply) {
    const std::optional<QByteArray> frame =
        linkproto::Frame(linkproto::EncodeReply(reply), linkproto::kMaxReplyBytes);
    // When Frame yields nothing, no reply is sent and nothing is reported.
    if (!frame) return;
    session.socket->write(*frame);
    // Flushing writes the frame now, before the refusals in Accept disconnect the socket.
    session.socket->flush();
}

void LinkServer::SendError(Session& session, quint32 id, ErrorCode code) {
    Reply reply = MakeReply(id, ReplyKind::Error);
    reply.error = code;
    Send(session, reply);
}

void LinkServer::Close(quint64 sessionId) {
    const auto found = sessions_.find(sessionId);
    if (found == sessions_.end()) return;
    // The session is taken out of the map first, so Find stops seeing it before the link is given
    // up below.
    std::unique_ptr<Session> session = std::move(found->second);
    sessions_.erase(found);
    if (owner_ == sessionId) {
        // The client is gone: nothing of its link outlives it.
        if (dialing_) {
            // Abandoning ends the dial early; clearing owner_ makes WorkDone hang up whatever came
            // up and restore the hosts file.
            tunnel_.AbandonDial();
            owner_ = 0;  // the dial's end hangs up what came up meanwhile
        } else {
            tunnel_.HangUp();
            tunnel_.RestoreHosts();
            ReleaseLink();
        }
    }
    QLocalSocket* socket = session->socket;
    // Disconnecting this object's handlers first keeps the socket's own disconnected signal from
    // calling Close again.
    socket->disconnect(this);
    if (socket->state() != QLocalSocket::UnconnectedState) socket->disconnectFromServer();
    socket->deleteLater();
    CheckIdle();
}

void LinkServer::CheckIdle() {
    // An idleExit of zero or less turns the idle exit off entirely.
    if (options_.idleExit.count() <= 0) return;
    if (sessions_.empty() && !owner_ && !working_)
        idleTimer_.start(options_.idleExit);
    else
        idleTimer_.stop();
}
