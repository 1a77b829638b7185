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

TunnelSettings ReadTunnelSettings() {
    TunnelSettings settings;
    settings.pppdPath = ReadConfig(kSection, u"PppdPath", u"/usr/sbin/pppd");
    settings.pptpPath = ReadConfig(kSection, u"PptpPath", u"/usr/sbin/pptp");
    settings.peersDirectory = ReadConfig(kSection, u"PeersDir", u"/etc/ppp/peers");
    settings.pidDirectory = ReadConfig(kSection, u"PidDir", u"/var/run");
    settings.hostsDirectory = ReadConfig(kSection, u"HostsDir", u"/etc");
    settings.routeToolPath = ReadConfig(kSection, u"RouteTool", u"/usr/sbin/ip");
    const int limit = os::ParseLeadingInt(
        ReadConfig(kSection, u"DialTimeLimit", QString::number(kDefaultDialTimeLimitSeconds)));
    settings.dialTimeLimitSeconds =
        limit > 0 ? std::min(limit, kMaxDialTimeLimitSeconds) : kDefaultDialTimeLimitSeconds;
    return settings;
}
