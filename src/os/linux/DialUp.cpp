#include "os/DialUp.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

#include "os/linux/WriteAll.h"

namespace os {
namespace {

// pppd reads the password from this descriptor (its passwordfd option).
constexpr int kPasswordFd = 3;
// The password fits in the pipe whole, so it is written before pppd starts.
constexpr qsizetype kMaxPasswordBytes = 4096;
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr int kTerminateGraceMs = 3000;

using Clock = std::chrono::steady_clock;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

enum class Wait { Ended, TimedOut, Abandoned };

// Waits for the child (collected into *status unless it is not ours any more, which counts as
// ended), at most until the time limit or until the dial is given up.
Wait WaitForChild(pid_t pid, int timeLimitMs, int* status,
                  const std::atomic_bool* abandoned = nullptr) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    for (;;) {
        const pid_t done = ::waitpid(pid, status, WNOHANG);
        if (done == pid) return Wait::Ended;
        if (done < 0 && errno != EINTR) {
            *status = -1;
            return Wait::Ended;
        }
        if (abandoned && abandoned->load()) return Wait::Abandoned;
        if (Clock::now() >= deadline) return Wait::TimedOut;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// SIGTERM lets pppd end its attempt (and the pptp it started) cleanly; SIGKILL after a grace.
void StopChild(pid_t pid) {
    int status = 0;
    ::kill(pid, SIGTERM);
    if (WaitForChild(pid, kTerminateGraceMs, &status) == Wait::Ended) return;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

PppdOutcome RunPppdCall(const PppdCall& call) {
    PppdOutcome outcome;
    if (call.pppdPath.isEmpty() || call.password.size() > kMaxPasswordBytes) return outcome;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return outcome;
    Descriptor writeEnd(ends[1]);
    // Moved above the standard descriptors so that the dup2 below never maps it onto itself
    // (which would leave it close-on-exec).
    Descriptor readEnd(::fcntl(ends[0], F_DUPFD_CLOEXEC, 10));
    ::close(ends[0]);
    if (readEnd.get() < 0) return outcome;
    // pppd's plugin reads up to the end of the pipe: write it all, then close our end.
    if (!detail::WriteAll(writeEnd.get(), call.password)) return outcome;
    writeEnd.Reset();

    const QByteArray program = QFile::encodeName(call.pppdPath);
    std::vector<QByteArray> words = {program,
                                     "call",
                                     QFile::encodeName(call.peerName),
                                     "user",
                                     call.userName.toUtf8(),
                                     "updetach",
                                     "plugin",
                                     "passwordfd.so",
                                     "passwordfd",
                                     QByteArray::number(kPasswordFd)};
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, readEnd.get(), kPasswordFd);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    readEnd.Reset();
    if (spawned != 0) return outcome;

    int status = 0;
    switch (WaitForChild(pid, call.timeLimitMs, &status, call.abandoned)) {
        case Wait::TimedOut:
            StopChild(pid);
            outcome.kind = PppdOutcome::Kind::TimedOut;
            break;
        case Wait::Abandoned:
            StopChild(pid);
            outcome.kind = PppdOutcome::Kind::Abandoned;
            break;
        case Wait::Ended:
            if (status != -1 && WIFEXITED(status)) {
                outcome.kind = PppdOutcome::Kind::Exited;
                outcome.exitStatus = WEXITSTATUS(status);
            } else {
                outcome.kind = PppdOutcome::Kind::Killed;
            }
            break;
    }
    return outcome;
}

std::optional<int> LivePidFromFile(const QString& pidFilePath) {
    QFile file(pidFilePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const int pid = file.readLine(32).trimmed().toInt(&ok);
    if (!ok || pid <= 0 || !IsProcessAlive(pid)) return std::nullopt;
    return pid;
}

bool IsProcessAlive(int pid) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    // A process that has ended but not been collected yet is no longer running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    return nameEnd < 0 || nameEnd + 2 >= text.size() || text[nameEnd + 2] != 'Z';
}

bool WaitForProcessEnd(int pid, int timeLimitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    while (IsProcessAlive(pid)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

}  // namespace os
