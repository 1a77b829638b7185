#pragma once
// A process held by a descriptor of its own (a pidfd) rather than by its number, which the
// kernel hands to another process once this one has ended and been collected. Signals go to
// exactly the process that was opened or to nobody, and the descriptor tells when it ended.

namespace os {

class ProcessHandle {
public:
    ProcessHandle() = default;
    ~ProcessHandle();
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    // Holds the running process with this number; an empty handle when there is none.
    static ProcessHandle Open(int pid);

    bool IsOpen() const { return fd_ >= 0; }
    // The process number it was opened with; 0 when empty.
    int Pid() const { return pid_; }
    // A descriptor that becomes readable once the process has ended (for poll or a socket
    // notifier); -1 when empty. It belongs to the handle and closes with it.
    int EndDescriptor() const { return fd_; }
    // A second handle on the same process, with a descriptor of its own.
    ProcessHandle Duplicate() const;

    // True once the process has ended (and for an empty handle).
    bool HasEnded() const;
    // Waits until the process has ended; false when it still runs after the time limit.
    bool WaitForEnd(int timeLimitMs) const;
    // Asks the process to end (SIGTERM). False when it has already ended or is not ours to
    // signal; never reaches any other process.
    bool Terminate() const;

    void Close();

private:
    ProcessHandle(int fd, int pid) : fd_(fd), pid_(pid) {}

    int fd_ = -1;
    int pid_ = 0;
};

}  // namespace os
