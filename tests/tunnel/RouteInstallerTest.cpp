/*
 * Drives the route installer against real TUN interfaces in a private network namespace. SetUp
 * loads a scrambled game list that ties each game to a route-list record. It also writes a route
 * list that mixes valid and invalid entries. The tests check which local 172 addresses count as
 * the tunnel, which routes InstallGameRoutes adds to ppp0, and when a message box appears. The
 * route tool runs are not waited for, so the tests poll RoutesOf or sleep before reading the
 * table.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "TunnelTestSupport.h"
#include "fakes/NetSandbox.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "tunnel/GameList.h"
#include "tunnel/RouteInstaller.h"

namespace {

const QString kConnected = QStringLiteral("172.16.0.1 proto kernel scope link src 172.16.0.10");

class RouteInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NET_SANDBOX();
        std::string whyNot;
        // A new namespace for each test keeps interfaces and routes made by earlier tests out of
        // the results.
        ASSERT_TRUE(EnterFreshNetworkNamespace(&whyNot)) << whyNot;
        GameTable::Instance().Reset();
        // Going by the routes the tests expect, Game uses record 7 and Game of leading zeros uses
        // record 9. Game without routes uses record 8, which rlist.dat lacks.
        WriteScrambledFile(dir_, "glist.dat",
                           "g,Game,x,7,h,Game without routes,y,8,z,Game of leading zeros,z,9,");
        // Valid entries around ones the installer must skip: a letter in the mask, a
        // destination with a space, a mask with a fifth part, a mask that is no prefix.
        WriteScrambledFile(
            dir_, "rlist.dat",
            "7:198.51.100.0,255.255.255.0;192.0.2.0,255.255.255.0x;192.0.2.0 ,255.255.255.0;"
            "192.0.2.64,255.255.255.192.0;192.0.2.0,255.0.255.0;"
            "203.0.113.0,255.255.255.0;192.0.2.7,255.255.255.255#"
            "9:010.0.0.0,255.0.0.0;198.051.100.000,255.255.255.000#");
        ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    }
    void TearDown() override { GameTable::Instance().Reset(); }

    TempProgramDir dir_;
    RecordingMessageBox boxes_;
};

}  // namespace

TEST_F(RouteInstallerTest, LocalAddressesAreThe172AddressesInInterfaceOrder) {
    ASSERT_TRUE(AddTunInterface("tun1", "172.20.0.5", "172.20.0.1"));
    ASSERT_TRUE(AddTunInterface("tun2", "10.9.0.2/24"));
    ASSERT_TRUE(AddTunInterface("tun3", "172.16.0.10", "172.16.0.1"));
    EXPECT_EQ(FindLocalAddresses(), (QStringList{"172.20.0.5", "172.16.0.10"}));
}

TEST_F(RouteInstallerTest, AnAddressPresentBeforeDiallingIsNotTheTunnel) {
    ASSERT_TRUE(AddTunInterface("tun1", "172.20.0.5", "172.20.0.1"));
    const QStringList preDial = FindLocalAddresses();
    EXPECT_EQ(FindTunnelAddress(preDial), QString());
    ASSERT_TRUE(AddTunInterface("ppp0", "172.16.0.10", "172.16.0.1"));
    EXPECT_EQ(FindTunnelAddress(preDial), u"172.16.0.10");
    EXPECT_EQ(FindTunnelAddress({}), u"172.20.0.5");
}

TEST_F(RouteInstallerTest, ARecordedAddressThatBeginsWithTheNewOneDoesNotHideIt) {
    ASSERT_TRUE(AddTunInterface("tun1", "172.16.0.10", "172.16.0.2"));
    const QStringList preDial = FindLocalAddresses();
    ASSERT_TRUE(AddTunInterface("ppp0", "172.16.0.1", "172.16.0.3"));
    EXPECT_EQ(FindTunnelAddress(preDial), u"172.16.0.1");
}

// Waiting for the count only shows that the valid routes arrived; the later sleep and the exact
// comparison show that no skipped entry was added after them.
TEST_F(RouteInstallerTest, InvalidEntriesAreSkippedAndTheRestAdded) {
    ASSERT_TRUE(AddTunInterface("ppp0", "172.16.0.10", "172.16.0.1"));
    InstallGameRoutes(u"Game", {});
    const QStringList expected = {kConnected, "192.0.2.7 scope link", "198.51.100.0/24 scope link",
                                  "203.0.113.0/24 scope link"};
    QStringList routes;
    EXPECT_TRUE(
        WaitUntil([&] { return (routes = RoutesOf("ppp0")).size() >= expected.size(); }, 5000));
    QThread::msleep(200);  // the route tool runs are not waited for: give stray ones time
    routes = RoutesOf("ppp0");
    routes.sort();
    EXPECT_EQ(routes, expected);
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(RouteInstallerTest, LeadingZerosInstallTheDecimalAddressThatWasChecked) {
    ASSERT_TRUE(AddTunInterface("ppp0", "172.16.0.10", "172.16.0.1"));
    InstallGameRoutes(u"Game of leading zeros", {});
    const QStringList expected = {"10.0.0.0/8 scope link", kConnected,
                                  "198.51.100.0/24 scope link"};
    QStringList routes;
    EXPECT_TRUE(
        WaitUntil([&] { return (routes = RoutesOf("ppp0")).size() >= expected.size(); }, 5000));
    routes.sort();
    EXPECT_EQ(routes, expected);  // not 8.0.0.0/8 and 198.41.100.0/24, read as octal
}

// Record 8 is missing, the second name is not a known game, and the only tunnel address is already
// in the pre-dial list. None of these adds a route or shows a message; the sleep gives any stray
// route runs time to land.
TEST_F(RouteInstallerTest, NoRoutesWithoutARecordATunnelOrAGame) {
    ASSERT_TRUE(AddTunInterface("ppp0", "172.16.0.10", "172.16.0.1"));
    InstallGameRoutes(u"Game without routes", {});
    InstallGameRoutes(u"Unknown game", {});
    InstallGameRoutes(u"Game", {"172.16.0.10"});
    QThread::msleep(300);
    EXPECT_EQ(RoutesOf("ppp0"), QStringList{kConnected});
    EXPECT_TRUE(boxes_.Texts().empty());
}

// With rlist.dat removed, exactly one message is shown and the table keeps only the kernel's
// route.
TEST_F(RouteInstallerTest, AMissingRouteListIsReportedOnce) {
    ASSERT_TRUE(AddTunInterface("ppp0", "172.16.0.10", "172.16.0.1"));
    QFile::remove(dir_.FilePath("rlist.dat"));
    InstallGameRoutes(u"Game", {});
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{u"程序文件2加载错误请重新下载程序！\n"_qs});
    EXPECT_EQ(RoutesOf("ppp0"), QStringList{kConnected});
}
