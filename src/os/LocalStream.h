#pragma once
// A connected local stream socket: the client's end of a socket in the file system.

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace os {

class LocalStream {
public:
    LocalStream() = default;
    ~LocalStream();
    LocalStream(LocalStream&& other) noexcept;
    LocalStream& operator=(LocalStream&& other) noexcept;
    LocalStream(const LocalStream&) = delete;
    LocalStream& operator=(const LocalStream&) = delete;

    enum class ConnectError { None, NoListener, NotPermitted };
    // Connects to the socket at `path`; an empty stream when that fails, and why in `error`.
    static LocalStream Connect(const QString& path, ConnectError* error = nullptr);

    bool IsOpen() const { return fd_ >= 0; }
    // Writes everything, whatever the other end does meanwhile (a closed end is no signal).
    // Several threads may write; each call's bytes stay together.
    bool WriteAll(QByteArrayView bytes) const;
    // Blocks until bytes come: their count, 0 at the end of the stream, -1 on an error.
    qsizetype Read(char* buffer, qsizetype capacity) const;
    // Ends both directions: a Read blocked in another thread returns 0. The stream stays
    // open until destroyed.
    void ShutDown() const;
    // The user id of the process that made the other end, as of the connect.
    std::optional<unsigned> PeerUserId() const;

private:
    explicit LocalStream(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace os
