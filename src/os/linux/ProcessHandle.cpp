#include "os/ProcessHandle.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace os {
namespace {

// Debian 12's glibc declares its pidfd wrappers without C linkage for C++, so the calls go
// through syscall().
int PidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int PidfdSendSignal(int fd, int sig) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

}  // namespace

ProcessHandle::~ProcessHandle() {
    Close();
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pid_(std::exchange(other.pid_, 0)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        pid_ = std::exchange(other.pid_, 0);
    }
    return *this;
}

ProcessHandle ProcessHandle::Open(int pid) {
    if (pid <= 0) return {};
    // A pidfd is close-on-exec: programs we start never inherit it.
    const int fd = PidfdOpen(pid);
    if (fd < 0) return {};
    ProcessHandle handle(fd, pid);
    // A process that ended before it was opened (a zombie not yet collected) is no handle.
    if (handle.HasEnded()) return {};
    return handle;
}

ProcessHandle ProcessHandle::Duplicate() const {
    if (fd_ < 0) return {};
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return {};
    return ProcessHandle(copy, pid_);
}

bool ProcessHandle::HasEnded() const {
    return WaitForEnd(0);
}

bool ProcessHandle::WaitForEnd(int timeLimitMs) const {
    if (fd_ < 0) return true;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeLimitMs, 0));
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watch{fd_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool ProcessHandle::Terminate() const {
    return fd_ >= 0 && PidfdSendSignal(fd_, SIGTERM) == 0;
}

void ProcessHandle::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pid_ = 0;
}

}  // namespace os
