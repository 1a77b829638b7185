#include "os/LocalStream.h"

#include "os/linux/WriteAll.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace os {
namespace {
// Writes of one message must not interleave with another thread's.
std::mutex g_writeMutex;
}  // namespace

LocalStream::~LocalStream() {
    if (fd_ >= 0) ::close(fd_);
}

LocalStream::LocalStream(LocalStream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LocalStream& LocalStream::operator=(LocalStream&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

LocalStream LocalStream::Connect(const QString& path, ConnectError* error) {
    ConnectError ignored;
    if (!error) error = &ignored;
    *error = ConnectError::NoListener;
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || static_cast<size_t>(native.size()) >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EACCES || errno == EPERM) *error = ConnectError::NotPermitted;
        ::close(fd);
        return {};
    }
    *error = ConnectError::None;
    return LocalStream(fd);
}

bool LocalStream::WriteAll(QByteArrayView bytes) const {
    std::lock_guard lock(g_writeMutex);
    // MSG_NOSIGNAL: a helper that went away is an error to report, not a SIGPIPE.
    return detail::WriteAllWith(bytes, [this](const char* data, size_t count) {
        return ::send(fd_, data, count, MSG_NOSIGNAL);
    });
}

qsizetype LocalStream::Read(char* buffer, qsizetype capacity) const {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(capacity));
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

void LocalStream::ShutDown() const {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

std::optional<unsigned> LocalStream::PeerUserId() const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace os
