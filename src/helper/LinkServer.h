#pragma once
// The helper's socket server. Each connection is checked once, as it arrives: root or a member
// of the helper's group, else it gets a refusal and is closed. A request that breaks the rules
// gets an error reply and its connection is closed; the others go on being served.
//
// The link belongs to the connection that dialed it: only that one may hang it up or route
// through it, and when it closes (the client ended, however) the helper abandons its dial,
// hangs up its link and restores the hosts file. One dial or route install runs at a time,
// on a worker thread; the event loop keeps serving meanwhile.

#include <QLocalServer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>
#include <thread>

#include "linkproto/LinkMessages.h"

class LocalTunnel;
class QLocalSocket;
class ShownMessages;

class LinkServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        gid_t memberGroup = 0;
        // Ends the helper after this long with no connection and no link (0: never).
        std::chrono::milliseconds idleExit{0};
    };

    LinkServer(LocalTunnel& tunnel, ShownMessages& messages, Options options,
               QObject* parent = nullptr);
    ~LinkServer() override;

    // Serves a listening socket handed over by the service manager.
    bool Adopt(int listeningFd);
    // Listens on a socket of its own at `path`: root's, the member group's, mode 0660.
    bool Listen(const QString& path);

signals:
    // No connection, no dial and no link for the idle time.
    void Idle();

private:
    struct Session;

    void Accept();
    void Read(quint64 sessionId);
    void Handle(Session& session, const linkproto::Request& request);
    void Send(Session& session, const linkproto::Reply& reply);
    void SendError(Session& session, quint32 id, linkproto::ErrorCode code);
    // Closes the connection; a dial or link it owns is given up.
    void Close(quint64 sessionId);
    void StartWork(Session& session, std::function<linkproto::Reply()> work);
    void WorkDone(quint64 sessionId, linkproto::Reply reply, bool dial);
    void LinkEnded();
    void ReleaseLink();
    void CheckIdle();
    Session* Find(quint64 sessionId);

    LocalTunnel& tunnel_;
    ShownMessages& messages_;
    Options options_;
    QLocalServer server_;
    QTimer idleTimer_;
    std::map<quint64, std::unique_ptr<Session>> sessions_;
    quint64 nextSessionId_ = 1;
    quint64 owner_ = 0;       // the connection whose dial runs or whose link is held, or 0
    bool linkHeld_ = false;   // a dial of owner_ brought the link up
    bool working_ = false;    // a dial or route install runs on the worker
    bool dialing_ = false;
    std::thread worker_;
};
