/*
 * Death tests for the process-ending code: steps registered with AddExitStep run in the order
 * added before EndProcess ends the process with its code, a step past its time bound is left
 * running while the next one goes ahead, a removed step is skipped, and an end signal ends the
 * process through the event loop rather than inside the handler. Each case runs in a child
 * process, so only the child's exit code and stderr are checked.
 */
#include "core/ProcessEnd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Each case ends its own process: they run as death tests, in a fresh copy of this binary.
class ProcessEndTest : public ::testing::Test {
protected:
    // The threadsafe style re-runs the test binary from main for each child instead of forking the
    // running one, so the child starts without threads or state left over from the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// EXPECT_EXIT matches its pattern against what the child wrote to stderr, so each mark is a
// visible trace that a given step ran.
void Mark(const char* text) {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}

TEST_F(ProcessEndTest, TheExitStepsRunInTheirOrderThenTheProcessEndsWithTheCode) {
    EXPECT_EXIT(
        {
            AddExitStep("first", [] { Mark("first step"); }, 1s);
            AddExitStep("second", [] { Mark("second step"); }, 1s);
            EndProcess(7);
        },
        ::testing::ExitedWithCode(7), "first step\nsecond step\n");
}

TEST_F(ProcessEndTest, AStepThatOverrunsItsBoundIsLeftBehind) {
    // The stuck step sleeps an hour against a 50 ms bound; the case only passes if EndProcess
    // stops waiting for it, runs the next step and exits with code 0.
    EXPECT_EXIT(
        {
            AddExitStep("stuck", [] { std::this_thread::sleep_for(1h); }, 50ms);
            AddExitStep("after", [] { Mark("the next step ran"); }, 1s);
            EndProcess(0);
        },
        ::testing::ExitedWithCode(0), "the next step ran");
}

TEST_F(ProcessEndTest, ARemovedStepDoesNotRun) {
    // The pattern is anchored at both ends, so any output from the removed step, or anything else,
    // fails the match.
    EXPECT_EXIT(
        {
            const int id = AddExitStep("removed", [] { Mark("removed step ran"); }, 1s);
            AddExitStep("kept", [] { Mark("kept step ran"); }, 1s);
            RemoveExitStep(id);
            EndProcess(0);
        },
        ::testing::ExitedWithCode(0), "^kept step ran\n$");
}

TEST_F(ProcessEndTest, AnEndSignalEndsTheProcessThroughTheStepsFromTheEventLoop) {
    // raise runs the handler before it returns; the mark after it shows the handler returned
    // without ending the process. If exec ever returned, exit(3) would give the wrong code, so
    // exit code 0 shows the end came through the steps.
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                EndProcessOnSignals();
                AddExitStep("mark", [] { Mark("step ran"); }, 1s);
                std::raise(number);
                Mark("the signal handler returned");  // nothing was done inside it
                QCoreApplication::exec();
                std::exit(3);
            },
            ::testing::ExitedWithCode(0), "the signal handler returned\nstep ran")
            << "signal " << number;
    }
}

}  // namespace
