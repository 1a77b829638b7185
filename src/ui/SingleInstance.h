#pragma once
// One client per user session: the first start holds a lock in $XDG_RUNTIME_DIR and listens on
// a local socket beside it; a later start finds the lock taken, asks the first one through the
// socket to bring its window forward, and ends.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The lock and socket live in `directory` (default: the user's runtime directory).
    explicit SingleInstance(QString directory = {});
    ~SingleInstance() override;

    enum class Claim {
        First,    // this process is the client; it listens for later starts
        Another,  // another client runs and was asked to come forward
    };
    // Window thread, before any window. Another: the caller ends the process with 0.
    Claim ClaimOrWakeFirst();

    // Runs on the window thread whenever a later start asks for the window.
    void SetBringForward(std::function<void()> bringForward) {
        bringForward_ = std::move(bringForward);
    }

    QString LockPath() const;
    QString SocketPath() const;

private:
    void OnConnection();

    QString directory_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    std::function<void()> bringForward_;
};
