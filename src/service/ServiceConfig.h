#pragma once
// Deployment values of the service, read from section [Service] of setting.ini, with
// built-in defaults. Every read goes to the file, so a changed setting applies at once.

#include <QString>

namespace service_config {

inline constexpr QStringView kSection = u"Service";

QString WebHost();            // WebHost: the service's web site, by host name
QString DirectHost();         // DirectHost: the second host, by IPv4 address
int DirectPort();             // DirectPort
QString SupportSite();        // SupportSite: the operator's second web site
QString LocationSite();       // LocationSite: answers with the caller's public address
QString MessengerSite();      // MessengerSite: web chat entry of the messenger service
QString MessengerAccount();   // MessengerAccount: the service's account number there

}  // namespace service_config
