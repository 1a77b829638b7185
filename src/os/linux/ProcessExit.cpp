#include "os/ProcessExit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace os {
namespace {

int g_signalPipeWrite = -1;

void OnEndSignal(int number) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Only an async-signal-safe write; a full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = write(g_signalPipeWrite, &byte, 1);
    errno = savedErrno;
}

}  // namespace

void ExitNow(int code) { _exit(code); }

int RedirectEndSignals() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    g_signalPipeWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(number, &action, nullptr) != 0) {
            // Back to the default for all three: a signal half redirected is worse than none.
            signal(SIGTERM, SIG_DFL);
            signal(SIGINT, SIG_DFL);
            signal(SIGHUP, SIG_DFL);
            close(fds[0]);
            close(fds[1]);
            g_signalPipeWrite = -1;
            return -1;
        }
    }
    return fds[0];
}

int TakeEndSignal(int fd) {
    int last = 0;
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = read(fd, bytes, sizeof bytes);
        if (got > 0) {
            last = bytes[got - 1];
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return last;
    }
}

}  // namespace os
