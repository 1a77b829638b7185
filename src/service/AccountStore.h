#pragma once
// The remembered account: user name and password, each enciphered with the
// AccountPassphrase setting and kept in the per-user key store "account" as the values
// lkgm1 (name) and lkgm2 (password). Texts are UTF-8 bytes of at most 127 bytes.

#include <QByteArray>

struct RememberedAccount {
    QByteArray userName;
    QByteArray password;
};

class AccountStore {
public:
    // Missing or unreadable values give empty texts. A string value is taken as it stands.
    static RememberedAccount Load();
    // Stores both texts enciphered (empty texts forget the account). A failure is not
    // reported: the next start shows empty boxes or the older values.
    static void Save(const QByteArray& userName, const QByteArray& password);
};
