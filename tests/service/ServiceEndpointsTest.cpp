/*
 * Checks the service URLs the client builds from the Service settings and the direct-host switch,
 * and how ExtractLocation pulls a location out of a reply. The fixture writes distinct hosts, a
 * port and an account number before each test, so every expected URL shows which setting fed it.
 * TearDown clears the switch, so an override set in one test does not carry into the next.
 */
#include "service/ServiceEndpoints.h"

#include <gtest/gtest.h>

#include "core/Settings.h"
#include "fakes/TestEnvironment.h"
#include "service/LocationReply.h"

namespace {

class ServiceEndpointsTest : public ::testing::Test {
protected:
    // Each site gets its own host (web.test, help.test, where.test, im.test), so a URL built from
    // the wrong setting fails to match.
    void SetUp() override {
        WriteSetting(u"Service", u"WebHost", u"web.test");
        WriteSetting(u"Service", u"DirectHost", u"127.0.0.9");
        WriteSetting(u"Service", u"DirectPort", u"8123");
        WriteSetting(u"Service", u"SupportSite", u"help.test");
        WriteSetting(u"Service", u"LocationSite", u"where.test");
        WriteSetting(u"Service", u"MessengerSite", u"im.test");
        WriteSetting(u"Service", u"MessengerAccount", u"4242");
    }
    void TearDown() override { ClearUseDirectHost(); }
    TempProgramDir dir_;
};

TEST_F(ServiceEndpointsTest, SwitchOffEveryRequestGoesToTheServiceBase) {
    EXPECT_EQ(UseDirectHost(), 0);
    EXPECT_EQ(NodeListUrl(), "http://web.test/iplistwy/srv_list2.asp");
    EXPECT_EQ(AccountCheckUrl(), "http://web.test/iplistwy/Checktheuseridentity.asp");
    EXPECT_EQ(NodeListStampUrl(), "http://web.test/iplistwy/IsUpdateIp.html");
    EXPECT_EQ(UpdaterUrl(), "http://web.test/iplistwy/update.exe");
    EXPECT_EQ(RegistrationPageUrl(), "http://web.test/Larkway_user/users_zc.asp");
    EXPECT_EQ(PasswordPageUrl(), "http://web.test/21.html");
    EXPECT_EQ(LocationPageUrl(), "http://where.test/ip2city.asp");
    EXPECT_EQ(ContactPageUrl(), "http://web.test/lxwm.asp");
    EXPECT_EQ(SupportHomeUrl(), "http://help.test");
    EXPECT_EQ(SupportRechargeUrl(), "http://help.test/login2.asp");
    EXPECT_EQ(CustomerServiceChatUrl(), "http://im.test/pa?p=2:4242:41");
    EXPECT_EQ(NewsPageUrl(), "http://web.test/rssnew.html");
}

// With the switch at 1, the node list and account check go to DirectHost:DirectPort without the
// iplistwy prefix. The stamp and updater URLs stay on WebHost, and clearing the switch restores
// the WebHost form.
TEST_F(ServiceEndpointsTest, SwitchOnMovesOnlyTheNodeListAndAccountCheck) {
    SetUseDirectHostForTesting(1);
    EXPECT_EQ(NodeListUrl(), "http://127.0.0.9:8123/srv_list2.asp");
    EXPECT_EQ(AccountCheckUrl(), "http://127.0.0.9:8123/Checktheuseridentity.asp");
    EXPECT_EQ(NodeListStampUrl(), "http://web.test/iplistwy/IsUpdateIp.html");
    EXPECT_EQ(UpdaterUrl(), "http://web.test/iplistwy/update.exe");
    ClearUseDirectHost();
    EXPECT_EQ(NodeListUrl(), "http://web.test/iplistwy/srv_list2.asp");
}

TEST(LocationReply, TextBetweenTheBrackets) {
    struct Case {
        const char* reply;
        const char* location;
    };
    // A '[' at the very start is not taken as an opening: "[skipped][...]" yields the second pair
    // and "[only the first bracket" yields nothing. A later '[' with no ']' yields everything
    // after it.
    const Case cases[] = {
        {"x[203.0.113.9 Shanghai]<br>", "203.0.113.9 Shanghai"},
        {"[skipped][203.0.113.9 Beijing]", "203.0.113.9 Beijing"},
        {"[only the first bracket", ""},
        {"ab[no closing bracket", "no closing bracket"},
        {"no bracket at all", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractLocation(QString::fromUtf8(c.reply)), QString::fromUtf8(c.location))
            << c.reply;
}

}  // namespace
