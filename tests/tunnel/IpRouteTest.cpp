/*
 * Tests IpRoute, which adds one route from a dotted-quad destination, mask, gateway and interface
 * address with a metric, and AddRoutesThroughInterface, which adds a list of routes through a
 * named interface and reports one result per route. Each test runs in a fresh network namespace
 * holding a point-to-point ppp0 and a /24 lan0, reads routes back through RoutesOf, and uses
 * DebugLines to check the exact debug line each refusal writes.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <cerrno>
#include <mutex>

#include "TunnelTestSupport.h"
#include "fakes/NetSandbox.h"
#include "tunnel/IpRoute.h"

namespace {

// Collects the lines written to the debug log while it lives.
class DebugLines {
public:
    // Only one DebugLines should live at a time: the handler reaches it through the single static
    // instance_, and the destructor reinstalls whatever handler was there before.
    DebugLines() {
        // A rule names the category, then the message type.
        QLoggingCategory::setFilterRules(QStringLiteral("larkway.debug.debug=true"));
        instance_ = this;
        previous_ = qInstallMessageHandler(&DebugLines::Handle);
    }
    ~DebugLines() {
        qInstallMessageHandler(previous_);
        instance_ = nullptr;
        QLoggingCategory::setFilterRules(QStringLiteral("larkway.debug.debug=false"));
    }
    QStringList Lines() const {
        // The handler may run on whatever thread logs, so lines_ is read and written under the
        // mutex.
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        // Only messages of the larkway.debug category are kept; every other message is dropped,
        // not passed on to the previous handler.
        if (instance_ && QByteArrayView(context.category) == "larkway.debug") {
            std::lock_guard lock(instance_->mutex_);
            instance_->lines_.append(text);
        }
    }

    // Static because a Qt message handler is a plain function that carries no object.
    static inline DebugLines* instance_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList lines_;
};

class IpRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NET_SANDBOX();
        std::string whyNot;
        ASSERT_TRUE(EnterFreshNetworkNamespace(&whyNot)) << whyNot;
        // A ppp-like link and an ordinary subnet.
        ASSERT_TRUE(AddTunInterface("ppp0", "172.16.0.10", "172.16.0.1"));
        ASSERT_TRUE(AddTunInterface("lan0", "10.9.0.2/24"));
    }
};

}  // namespace

TEST_F(IpRouteTest, AcceptsAHostRouteThroughTheLink) {
    DebugLines log;
    // A gateway equal to the interface address gives an on-link route with no via, carrying the
    // given metric 5.
    EXPECT_TRUE(IpRoute("198.51.100.7", "255.255.255.255", "172.16.0.10", "172.16.0.10", 5));
    EXPECT_EQ(RoutesOf("ppp0"), QStringList{"172.16.0.1 proto kernel scope link src 172.16.0.10"}
                                    << "198.51.100.7 proto static scope link metric 5");
    // A route that is added writes no debug line.
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(IpRouteTest, AddsARouteThroughAGatewayOnTheInterfacesSubnet) {
    EXPECT_TRUE(IpRoute("203.0.113.0", "255.255.255.0", "10.9.0.1", "10.9.0.2", 1));
    EXPECT_TRUE(RoutesOf("lan0").contains("203.0.113.0/24 via 10.9.0.1 proto static metric 1"))
        << RoutesOf("lan0").join('\n').toStdString();
}

// Each argument set fails one check and writes exactly one line naming it: an empty argument, a
// malformed destination, mask, gateway or interface address, destination bits outside the mask, a
// mask without a prefix, an interface address no interface has, or a gateway outside the
// interface's subnet.
TEST_F(IpRouteTest, EachRefusalWritesItsLine) {
    const struct {
        QString destination, mask, gateway, interfaceAddress, line;
    } cases[] = {
        {"", "255.0.0.0", "10.9.0.1", "10.9.0.2", "IpRoute: 参数错误"},
        {"10.0.0.0", "255.0.0.0", "", "10.9.0.2", "IpRoute: 参数错误"},
        {"10.1.2", "255.0.0.0", "10.9.0.1", "10.9.0.2", "IpRoute: 错误的目标主机 10.1.2"},
        {"10.0.0.0", "255.0.0.0x", "10.9.0.1", "10.9.0.2", "IpRoute: 错误的网络掩码 255.0.0.0x"},
        {"10.0.0.0", "255.0.0.0", "gw", "10.9.0.2", "IpRoute: 错误的网关 gw"},
        {"10.1.2.3", "255.255.0.0", "10.9.0.1", "10.9.0.2", "IpRoute: 网络掩码无效 255.255.0.0"},
        {"10.0.0.0", "255.0.255.0", "10.9.0.1", "10.9.0.2", "IpRoute: 网络掩码无效 255.0.255.0"},
        {"10.0.0.0", "255.0.0.0", "10.9.0.1", "10.9.0.256", "IpRoute: 错误的IP接口 10.9.0.256"},
        {"10.0.0.0", "255.0.0.0", "10.9.0.1", "172.31.9.9", "IpRoute: 参数错误 172.31.9.9"},
        {"10.0.0.0", "255.0.0.0", "10.8.0.1", "10.9.0.2",
         "IpRoute: 网关 10.8.0.1 和IP接口 10.9.0.2 不在同一子网中。"},
    };
    for (const auto& c : cases) {
        DebugLines log;
        EXPECT_FALSE(IpRoute(c.destination, c.mask, c.gateway, c.interfaceAddress, 1))
            << c.line.toStdString();
        EXPECT_EQ(log.Lines(), QStringList{c.line});
    }
    // After all the refusals lan0 still holds only its kernel route, so no refused call installed
    // anything.
    EXPECT_EQ(RoutesOf("lan0"), QStringList{"10.9.0.0/24 proto kernel scope link src 10.9.0.2"});
}

TEST_F(IpRouteTest, ADuplicateRouteReportsTheKernelsAnswer) {
    ASSERT_TRUE(IpRoute("198.51.100.7", "255.255.255.255", "172.16.0.10", "172.16.0.10", 5));
    DebugLines log;
    EXPECT_FALSE(IpRoute("198.51.100.7", "255.255.255.255", "172.16.0.10", "172.16.0.10", 5));
    // The kernel's error number is written as is; 17 is EEXIST, for a route that already exists.
    EXPECT_EQ(log.Lines(), QStringList{"IpRoute: 不能加入 (198.51.100.7), dwStatus = 17."});
}

TEST_F(IpRouteTest, AListOfRoutesReportsEachRoutesResult) {
    DebugLines log;
    const std::vector<RouteEntry> routes = {
        {"198.51.100.0", "255.255.255.0"}, {"010.0.0.0", "255.0.0.0"},  // ten, not eight
        {"192.0.2.0", "255.255.255.0x"},                                // not a dotted mask
        {"192.0.2.7", "255.255.255.255"},                               // a host route
        {"192.0.2.0", "255.0.255.0"},                                   // no prefix
        {"10.1.2.3", "255.255.0.0"},                                    // bits outside the mask
        {"198.51.100.0", "255.255.255.0"},                              // already there
        {"203.0.113.0 ", "255.255.255.0"},                              // a space
        {"203.0.113.0", "255.255.255.0"},
    };
    // Routes are tried in order and one result comes back per input route; an invalid or refused
    // route does not stop the rest.
    const std::vector<RouteResult> results = AddRoutesThroughInterface(routes, "ppp0");
    ASSERT_EQ(results.size(), routes.size());
    const struct {
        RouteOutcome outcome;
        int error;
    } expected[] = {
        {RouteOutcome::Added, 0},        {RouteOutcome::Added, 0},   {RouteOutcome::Invalid, 0},
        {RouteOutcome::Added, 0},        {RouteOutcome::Invalid, 0}, {RouteOutcome::Invalid, 0},
        {RouteOutcome::Refused, EEXIST}, {RouteOutcome::Invalid, 0}, {RouteOutcome::Added, 0},
    };
    for (std::size_t i = 0; i < routes.size(); ++i) {
        EXPECT_EQ(results[i].route, routes[i]) << i;
        EXPECT_EQ(results[i].outcome, expected[i].outcome) << i;
        EXPECT_EQ(results[i].error, expected[i].error) << i;
    }
    QStringList installed = RoutesOf("ppp0");
    installed.sort();
    // Routes added through the interface name carry no gateway and no metric, so they appear as
    // scope link routes.
    EXPECT_EQ(installed, (QStringList{"10.0.0.0/8 proto static scope link",
                                      "172.16.0.1 proto kernel scope link src 172.16.0.10",
                                      "192.0.2.7 proto static scope link",
                                      "198.51.100.0/24 proto static scope link",
                                      "203.0.113.0/24 proto static scope link"}));
    // The list form reports through its results and writes no debug line, even for invalid or
    // refused routes.
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(IpRouteTest, AListThroughAMissingInterfaceIsRefusedRouteByRoute) {
    const std::vector<RouteResult> results = AddRoutesThroughInterface(
        {{"198.51.100.0", "255.255.255.0"}, {"198.51.100.0", "255.255.255.0x"}}, "ppp7");
    ASSERT_EQ(results.size(), 2u);
    // A valid route through a missing interface is refused with ENODEV, while a malformed one is
    // still reported Invalid.
    EXPECT_EQ(results[0].outcome, RouteOutcome::Refused);
    EXPECT_EQ(results[0].error, ENODEV);
    EXPECT_EQ(results[1].outcome, RouteOutcome::Invalid);
    // An empty list gives an empty result.
    EXPECT_TRUE(AddRoutesThroughInterface({}, "ppp0").empty());
}
