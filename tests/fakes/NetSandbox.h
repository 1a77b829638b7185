#pragma once
// Puts the whole test process into a network namespace of its own: only loopback (up), and a
// resolv.conf that names 127.0.0.1, so nothing a test sends or resolves leaves the machine.
// Programs the test starts inherit it; the namespace ends with the last of them.
// Needs root; without it the tests that need the sandbox skip and say why.

#include <string>

namespace net_sandbox {

// Called from main() before any thread starts. Returns whether the sandbox is in place.
// A death-test child (a test binary re-run by its parent) stays in the parent's namespace.
bool Enter(int argc, char** argv);
bool Available();
// Why the sandbox is missing, for the skip message.
std::string WhyNot();

}  // namespace net_sandbox

// Skips the current test when the process is not in its own network namespace.
#define REQUIRE_NET_SANDBOX()                                                              \
    do {                                                                                   \
        if (!net_sandbox::Available())                                                     \
            GTEST_SKIP() << "needs a network namespace of its own: " << net_sandbox::WhyNot(); \
    } while (0)
