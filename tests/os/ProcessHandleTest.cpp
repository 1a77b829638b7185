/*
 * Exercises os::ProcessHandle against real forked children: opening one by pid, its end
 * descriptor, waiting, terminating, duplicating and moving it. SleepingChild supplies a process
 * that only a signal can end, and reaps it when the test is over, so no zombie outlives a test.
 */
#include "os/ProcessHandle.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A child that waits for a signal; collected (and killed if need be) when the test ends.
class SleepingChild {
public:
    SleepingChild() : pid_(fork()) {
        if (pid_ == 0) {
            // The child never leaves this loop, so it never runs the test's code or destructors;
            // only a signal ends it.
            for (;;) pause();
        }
    }
    ~SleepingChild() {
        if (pid_ > 0 && !collected_) {
            // SIGKILL cannot be caught, so the wait in Collect returns.
            kill(pid_, SIGKILL);
            Collect();
        }
    }
    int pid() const { return pid_; }
    // Waits for the child and frees its number; the signal that ended it.
    int Collect() {
        int status = 0;
        // waitpid is retried when a signal interrupts it.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        collected_ = true;
        // Gives 0 for a child that exited normally.
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    pid_t pid_;
    bool collected_ = false;
};

}  // namespace

TEST(ProcessHandle, NoProcessGivesAnEmptyHandle) {
    // For kill, 0 and -1 are not single processes, so neither may open a handle.
    for (const int pid : {0, -1}) {
        const os::ProcessHandle handle = os::ProcessHandle::Open(pid);
        EXPECT_FALSE(handle.IsOpen());
        EXPECT_EQ(handle.EndDescriptor(), -1);
        EXPECT_TRUE(handle.HasEnded());
        EXPECT_FALSE(handle.Terminate());
        EXPECT_FALSE(handle.Duplicate().IsOpen());
    }
    SleepingChild child;
    kill(child.pid(), SIGKILL);
    child.Collect();
    // Once reaped, the pid no longer names this child.
    EXPECT_FALSE(os::ProcessHandle::Open(child.pid()).IsOpen());
}

TEST(ProcessHandle, AnEndedButUncollectedProcessIsNoHandle) {
    SleepingChild child;
    kill(child.pid(), SIGKILL);
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie: ended, but still holding its pid.
    ASSERT_EQ(waitid(P_PID, child.pid(), &info, WEXITED | WNOWAIT), 0);  // ended, not collected
    EXPECT_FALSE(os::ProcessHandle::Open(child.pid()).IsOpen());
}

TEST(ProcessHandle, TerminateEndsTheProcessAndTheDescriptorTellsIt) {
    SleepingChild child;
    const os::ProcessHandle handle = os::ProcessHandle::Open(child.pid());
    ASSERT_TRUE(handle.IsOpen());
    EXPECT_EQ(handle.Pid(), child.pid());
    EXPECT_GE(handle.EndDescriptor(), 0);
    EXPECT_FALSE(handle.HasEnded());
    EXPECT_FALSE(handle.WaitForEnd(50));  // still running
    EXPECT_TRUE(handle.Terminate());
    EXPECT_TRUE(handle.WaitForEnd(20000));
    EXPECT_TRUE(handle.HasEnded());
    // The child ended by SIGTERM, so that is the signal Terminate sends.
    EXPECT_EQ(child.Collect(), SIGTERM);
    // Collected: its number is free for another process, and the handle reaches nobody.
    EXPECT_FALSE(handle.Terminate());
}

TEST(ProcessHandle, ADuplicateOutlivesTheOriginal) {
    SleepingChild child;
    os::ProcessHandle original = os::ProcessHandle::Open(child.pid());
    const os::ProcessHandle copy = original.Duplicate();
    ASSERT_TRUE(copy.IsOpen());
    // The copy owns its own descriptor, so closing the original leaves it working.
    EXPECT_NE(copy.EndDescriptor(), original.EndDescriptor());
    EXPECT_EQ(copy.Pid(), child.pid());
    original.Close();
    EXPECT_FALSE(original.IsOpen());
    EXPECT_FALSE(copy.HasEnded());
    kill(child.pid(), SIGKILL);
    EXPECT_TRUE(copy.WaitForEnd(20000));
}

TEST(ProcessHandle, MovingHandsTheProcessOver) {
    SleepingChild child;
    os::ProcessHandle first = os::ProcessHandle::Open(child.pid());
    const int fd = first.EndDescriptor();
    os::ProcessHandle second = std::move(first);
    // The moved-from handle is empty, and the descriptor number passes over unchanged.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.EndDescriptor(), fd);
    EXPECT_EQ(second.Pid(), child.pid());
    EXPECT_TRUE(second.Terminate());
    EXPECT_EQ(child.Collect(), SIGTERM);
}
