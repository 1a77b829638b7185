#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
const QByteArray kBringForward = "forward\n";
// A first client still starting may not listen yet: it is asked again for this long.
constexpr int kWakeAttempts = 20;
constexpr int kWakePauseMs = 100;
}  // namespace

SingleInstance::SingleInstance(QString directory) : directory_(std::move(directory)) {
    if (directory_.isEmpty())
        directory_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory_.isEmpty()) directory_ = QDir::tempPath();
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockPath() const { return directory_ + QStringLiteral("/larkway.lock"); }

QString SingleInstance::SocketPath() const { return directory_ + QStringLiteral("/larkway.sock"); }

SingleInstance::Claim SingleInstance::ClaimOrWakeFirst() {
    lock_ = std::make_unique<QLockFile>(LockPath());
    // A lock whose holder is gone is taken over at once; a live holder keeps it for ever.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(SocketPath());  // left by a client that was killed
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
        server_->listen(SocketPath());
        return Claim::First;
    }
    if (lock_->error() != QLockFile::LockFailedError) return Claim::First;  // no lock possible
    lock_.reset();
    for (int attempt = 0; attempt < kWakeAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(kWakePauseMs * 5)) {
            socket.write(kBringForward);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return Claim::Another;
        }
        QThread::msleep(kWakePauseMs);
    }
    return Claim::Another;
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->readAll().contains(kBringForward)) return;
            if (bringForward_) bringForward_();
        });
    }
}
