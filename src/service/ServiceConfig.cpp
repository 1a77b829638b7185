/*
 * Each getter reads its key of the Service section on every call and falls back to a built-in
 * default. The three timeout getters also pass through PositiveSeconds, so a zero or negative
 * setting never reaches a request.
 */
#include "service/ServiceConfig.h"

#include "core/Settings.h"

namespace service_config {

QString WebHost() { return ReadConfig(kSection, u"WebHost", u"www.larkway.example"); }
QString DirectHost() { return ReadConfig(kSection, u"DirectHost", u"192.0.2.80"); }
int DirectPort() { return ReadSettingInt(kSection, u"DirectPort", 8080); }
QString SupportSite() { return ReadConfig(kSection, u"SupportSite", u"support.larkway.example"); }
QString LocationSite() { return ReadConfig(kSection, u"LocationSite", u"ip.locator.example"); }
QString MessengerSite() { return ReadConfig(kSection, u"MessengerSite", u"chat.messenger.example"); }
QString MessengerAccount() { return ReadConfig(kSection, u"MessengerAccount", u"800012345"); }

QString AccountPassphrase() { return ReadConfig(kSection, u"AccountPassphrase", u"kelpmarigol"); }
// With an empty default, PublicKeyFromHex yields nothing, so no updater verifies until the setting
// supplies a key.
QString UpdaterPublicKey() { return ReadConfig(kSection, u"UpdaterPublicKey", u""); }

namespace {
constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kDefaultRequestTimeLimitSeconds = 120;
// Example: RequestTimeLimit=0 reads as 0, fails the test and gives 120, and a negative value does
// the same.
int PositiveSeconds(QStringView key, int defaultSeconds = kDefaultTimeoutSeconds) {
    const int seconds = ReadSettingInt(kSection, key, defaultSeconds);
    return seconds >= 1 ? seconds : defaultSeconds;
}
}  // namespace

int ConnectTimeoutSeconds() { return PositiveSeconds(u"ConnectTimeout"); }
int ReceiveTimeoutSeconds() { return PositiveSeconds(u"ReceiveTimeout"); }
int RequestTimeLimitSeconds() {
    return PositiveSeconds(u"RequestTimeLimit", kDefaultRequestTimeLimitSeconds);
}

}  // namespace service_config
