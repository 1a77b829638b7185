/*
 * Tests the checks on what may reach the pppd peers file, and the text PeersFileText builds from
 * the pptp program path, the server address and the option set.
 */
#include <gtest/gtest.h>

#include "tunnel/PeersFile.h"

// Accepted addresses are dotted quads or host names whose labels are ASCII letters, digits and
// inner hyphens; spaces, shell characters, a leading dash, quotes, empty labels, a label ending in
// a hyphen and non-ASCII letters are refused.
TEST(PeersFile, OnlyHostNamesAndDottedAddressesReachThePtyCommand) {
    const struct {
        const char16_t* address;
        bool accepted;
    } cases[] = {
        {u"vpn1.larkway.example", true},
        {u"198.51.100.7", true},
        {u"node-3", true},
        {u"", false},
        {u"a b", false},
        {u"x;reboot", false},
        {u"$(id)", false},
        {u"-oProxy", false},
        {u"host\"name", false},
        {u"host.", false},
        {u"a..b", false},
        {u"bad-.example", false},
        {u"节点.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAcceptableServerAddress(c.address), c.accepted)
            << QString::fromUtf16(c.address).toStdString();
    // A program path must be absolute and a single word, since it goes inside the quoted pty
    // command.
    EXPECT_TRUE(IsAcceptableProgramPath(u"/usr/sbin/pptp"));
    EXPECT_FALSE(IsAcceptableProgramPath(u"pptp"));
    EXPECT_FALSE(IsAcceptableProgramPath(u"/usr/sbin/pptp --x"));
}

TEST(PeersFile, GameRoutesOnlyEntry) {
    // The whole file for the game-routes-only set: the pty line quotes the program and address,
    // and nodefaultroute keeps other traffic off the link.
    EXPECT_EQ(PeersFileText("/usr/sbin/pptp", "198.51.100.7", kOptionSetGameRoutesOnly),
              "# The dial-up entry of Larkway; it exists only while a dial runs.\n"
              "pty \"/usr/sbin/pptp 198.51.100.7 --nolaunchpppd\"\n"
              "nodefaultroute\n"
              "refuse-pap\nrefuse-eap\n"
              "linkname Larkway\nipparam Larkway\nnoauth\n");
}

TEST(PeersFile, TheOptionSetChoosesTheDefaultRoute) {
    // The all-traffic set writes defaultroute; any other set, here 7, writes neither defaultroute
    // nor nodefaultroute.
    const QByteArray all = PeersFileText("/usr/sbin/pptp", "vpn.example", kOptionSetAllTraffic);
    EXPECT_TRUE(all.contains("\ndefaultroute\n"));
    EXPECT_FALSE(all.contains("nodefaultroute"));
    const QByteArray other = PeersFileText("/usr/sbin/pptp", "vpn.example", 7);
    EXPECT_FALSE(other.contains("defaultroute"));
    // The password is never sent in clear, whatever the option set.
    EXPECT_TRUE(other.contains("refuse-pap\n"));
}

TEST(PeersFile, OffersWhatTheEntryAcceptsAndNeverRedials) {
    // CHAP, MS-CHAP and MS-CHAP v2 with or without encryption; a failed dial ends the call.
    for (const int optionSet : {kOptionSetAllTraffic, kOptionSetGameRoutesOnly}) {
        // Both option sets are checked against options that would refuse the CHAP family, force or
        // forbid MPPE, require PAP, or make pppd redial or dial on demand.
        const QByteArray text = PeersFileText("/usr/sbin/pptp", "vpn.example", optionSet);
        for (const char* option :
             {"refuse-chap", "refuse-mschap", "refuse-mschap-v2", "require-mppe", "nomppe",
              "persist", "maxfail", "holdoff", "demand", "require-pap"})
            EXPECT_FALSE(text.contains(QByteArray(option))) << option;
        EXPECT_TRUE(text.contains("\nrefuse-pap\n"));
        EXPECT_TRUE(text.contains("\nrefuse-eap\n"));
    }
}
