#pragma once
// What a successful login hands to the main window. Copied by value: the main window keeps
// its own copy and nothing refers back to the login window.

#include <QString>

struct LoginRecord {
    QString userName;
    QString password;
    QString termText;
    QString balanceText;
    QString serviceName;
    int serviceNumber = -1;  // -1: the account has no service
    int extraNumber = -1;
    int alreadyOnline = 0;
    int expired = 0;

    friend bool operator==(const LoginRecord&, const LoginRecord&) = default;
};
