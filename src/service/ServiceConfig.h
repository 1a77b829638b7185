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

// AccountPassphrase: the key of the remembered account's cipher (8-bit text, default kelpmarigol).
QString AccountPassphrase();
// UpdaterPublicKey: the Ed25519 public key (64 hex digits) that a downloaded updater must be
// signed with. Empty or malformed: no updater is trusted.
QString UpdaterPublicKey();
// ConnectTimeout / ReceiveTimeout: seconds until an HTTP request gives up connecting, and
// gives up when no byte arrives. Values below 1 read as the default, 60.
int ConnectTimeoutSeconds();
int ReceiveTimeoutSeconds();
// RequestTimeLimit: seconds within which a whole HTTP request ends, however slowly its bytes
// come. Values below 1 read as the default, 120.
int RequestTimeLimitSeconds();

}  // namespace service_config
