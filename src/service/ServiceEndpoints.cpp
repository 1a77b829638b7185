/*
 * Builds each URL at call time from the configured hosts and fixed paths, so a changed setting
 * shows in the next URL built. Only the node list and the account check consult the direct-host
 * switch. The node-list stamp and the updater always come from the web host.
 */
#include "service/ServiceEndpoints.h"

#include <atomic>

#include "service/ServiceConfig.h"

namespace {

// This is process-wide state, and it is atomic so any thread may read it. Any nonzero value
// selects DirectBase, not just 1.
std::atomic<int> g_useDirectHost{0};

QString WebRoot() { return QStringLiteral("http://") + service_config::WebHost(); }

QString SwitchableBase() { return UseDirectHost() ? DirectBase() : ServiceBase(); }

}  // namespace

void ClearUseDirectHost() { g_useDirectHost.store(0); }
int UseDirectHost() { return g_useDirectHost.load(); }
void SetUseDirectHostForTesting(int value) { g_useDirectHost.store(value); }

QString ServiceBase() { return WebRoot() + QStringLiteral("/iplistwy/"); }
// The port is always written out as a number, and the base always ends in '/', so the page names
// can be appended directly.
QString DirectBase() {
    return QStringLiteral("http://") + service_config::DirectHost() + u':' +
           QString::number(service_config::DirectPort()) + u'/';
}

QString NodeListUrl() { return SwitchableBase() + QStringLiteral("srv_list2.asp"); }
QString AccountCheckUrl() { return SwitchableBase() + QStringLiteral("Checktheuseridentity.asp"); }
QString NodeListStampUrl() { return ServiceBase() + QStringLiteral("IsUpdateIp.html"); }
QString UpdaterUrl() { return ServiceBase() + QStringLiteral("update.exe"); }
QString RegistrationPageUrl() { return WebRoot() + QStringLiteral("/Larkway_user/users_zc.asp"); }
QString PasswordPageUrl() { return WebRoot() + QStringLiteral("/21.html"); }
QString LocationPageUrl() { return QStringLiteral("http://") + service_config::LocationSite() + QStringLiteral("/ip2city.asp"); }

QString ContactPageUrl() { return WebRoot() + QStringLiteral("/lxwm.asp"); }
QString SupportHomeUrl() { return QStringLiteral("http://") + service_config::SupportSite(); }
QString SupportRechargeUrl() { return SupportHomeUrl() + QStringLiteral("/login2.asp"); }
// The account number sits between the fixed "2:" and ":41" parts of the query string.
QString CustomerServiceChatUrl() {
    return QStringLiteral("http://") + service_config::MessengerSite() + QStringLiteral("/pa?p=2:") +
           service_config::MessengerAccount() + QStringLiteral(":41");
}
QString NewsPageUrl() { return WebRoot() + QStringLiteral("/rssnew.html"); }
