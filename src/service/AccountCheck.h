#pragma once
// The login's exchange with the account check page: user name, password and the program's
// version go out as a form; a short '#'-separated text comes back.

#include <QByteArrayView>
#include <QString>

struct AccountReply {
    QString messageText = QStringLiteral("欢迎使用Larkway");
    QString termText;
    QString balanceText;
    QString serviceName;
    int serviceNumber = 0;  // -1: the account has no service
    int extraNumber = 0;
    int updateFlag = 0;
    int alreadyOnline = 0;
    int expired = 0;
};

// Sends the check, shows the failure in a message box (error icon) and fills the reply.
// 1 when the service accepted the account, else 0 (then only messageText is meaningful).
int CheckAccount(const QString& userName, const QString& password, AccountReply& reply);

// Reads a reply body as received (at most 4095 bytes; a UTF-8 byte-order mark counts in the
// positions). Sets messageText; fills the other fields only when the result is '0'.
// Returns the result byte at position 4 (0 when the body is shorter).
char ParseAccountReply(QByteArrayView body, AccountReply& reply);
