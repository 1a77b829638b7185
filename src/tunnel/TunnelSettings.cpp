#include "tunnel/TunnelSettings.h"

#include "core/Settings.h"
#include "os/LeadingInt.h"

#include <algorithm>

namespace {

constexpr QStringView kSection = u"Tunnel";
// A backstop only: pppd's own time-outs (LCP, authentication, IPCP) end a dial well before.
constexpr int kDefaultDialTimeLimitSeconds = 180;
constexpr int kMaxDialTimeLimitSeconds = 3600;

}  // namespace

// Only the installed setting.ini: these name the programs and files the root side runs and
// writes, which the user's copy must not choose.
TunnelSettings ReadTunnelSettings() {
    TunnelSettings settings;
    settings.pppdPath = ReadInstalledConfig(kSection, u"PppdPath", u"/usr/sbin/pppd");
    settings.pptpPath = ReadInstalledConfig(kSection, u"PptpPath", u"/usr/sbin/pptp");
    settings.peersDirectory = ReadInstalledConfig(kSection, u"PeersDir", u"/etc/ppp/peers");
    settings.pidDirectory = ReadInstalledConfig(kSection, u"PidDir", u"/var/run");
    settings.hostsDirectory = ReadInstalledConfig(kSection, u"HostsDir", u"/etc");
    settings.routeToolPath = ReadInstalledConfig(kSection, u"RouteTool", u"/usr/sbin/ip");
    const int limit = os::ParseLeadingInt(
        ReadInstalledConfig(kSection, u"DialTimeLimit", QString::number(kDefaultDialTimeLimitSeconds)));
    settings.dialTimeLimitSeconds =
        limit > 0 ? std::min(limit, kMaxDialTimeLimitSeconds) : kDefaultDialTimeLimitSeconds;
    return settings;
}
