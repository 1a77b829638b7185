#include "fakes/NetSandbox.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace net_sandbox {
namespace {

bool g_available = false;
// This message stands until Enter is called, so a test run that never enters the sandbox still
// skips with a reason.
std::string g_whyNot = "the test main did not enter the sandbox";

// Reads errno, so it must be called straight after the call that failed.
bool Fail(const std::string& what) {
    g_whyNot = what + ": " + std::strerror(errno);
    return false;
}

bool BringLoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq request{};
    // The request is zero-initialised and the copy stops one byte short, so the name stays
    // null-terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // Flags are read first and IFF_UP is added to them, so the interface's other flags are written
    // back unchanged.
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return ok;
}

bool PointResolverAtLoopback() {
    char path[] = "/tmp/larkway-resolv-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    const char text[] = "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
    const bool written = write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
    close(fd);
    const bool mounted = written && mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    // Unlinking right away leaves no file behind in /tmp, even if the process is killed later.
    unlink(path);  // the bind mount keeps the file alive
    return mounted;
}

}  // namespace

bool Enter(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // 31 is the length of "--gtest_internal_run_death_test", so the flag matches whatever
        // value follows it.
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) {
            g_available = geteuid() == 0;  // the parent entered the sandbox before starting us
            return g_available;
        }
    }
    if (geteuid() != 0) {
        g_whyNot = "not root (network namespaces need CAP_SYS_ADMIN)";
        return false;
    }
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return Fail("unshare");
    // Without private propagation, the resolv.conf bind mount could spread to the mount namespace
    // this process came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail("making mounts private");
    if (!PointResolverAtLoopback()) return Fail("resolv.conf");
    if (!BringLoopbackUp()) return Fail("loopback up");
    g_available = true;
    g_whyNot.clear();
    return true;
}

bool Available() { return g_available; }
std::string WhyNot() { return g_whyNot; }

}  // namespace net_sandbox
