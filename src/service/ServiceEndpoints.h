#pragma once
// Every address the client reaches, other than the accelerator nodes themselves.
// Service pages live under "http://<web host>/iplistwy/"; the node list and the account
// check may instead go to the direct host when the use-direct-host switch is on.

#include <QString>

// The use-direct-host switch: 0 at start; the only operation on it sets it to 0.
void ClearUseDirectHost();
int UseDirectHost();
// For tests of the direct base: the program itself never turns the switch on.
void SetUseDirectHostForTesting(int value);

QString ServiceBase();  // "http://<web host>/iplistwy/"
QString DirectBase();   // "http://<direct host>:<port>/"

QString NodeListUrl();
QString AccountCheckUrl();
QString NodeListStampUrl();
QString UpdaterUrl();
QString RegistrationPageUrl();
QString PasswordPageUrl();
QString LocationPageUrl();

// Pages opened in the user's browser.
QString ContactPageUrl();          // lxwm.asp on the web host
QString SupportHomeUrl();          // the support site's home page
QString SupportRechargeUrl();      // the support site's recharge page
QString CustomerServiceChatUrl();  // the messenger chat with the service's account
QString NewsPageUrl();             // shown inside the main window
