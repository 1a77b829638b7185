// The namespace the network tests run in must reach nothing but itself.

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <QFile>
#include <set>
#include <string>

#include "fakes/NetSandbox.h"

TEST(NetSandbox, OnlyLoopbackAndALoopbackResolver) {
    REQUIRE_NET_SANDBOX();
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    std::set<std::string> names;
    // getifaddrs gives one entry per address, so the set collapses the repeats of lo.
    for (ifaddrs* it = list; it; it = it->ifa_next) names.insert(it->ifa_name);
    freeifaddrs(list);
    EXPECT_EQ(names, std::set<std::string>{"lo"});

    QFile resolv("/etc/resolv.conf");
    ASSERT_TRUE(resolv.open(QIODevice::ReadOnly));
    // Only the first line is checked: the resolver must point at loopback.
    EXPECT_TRUE(resolv.readAll().startsWith("nameserver 127.0.0.1\n"));
}
