#pragma once
// The route list (rlist.dat): per route key, the networks that go through the tunnel.
//
// Records follow each other with no separator: KEY ":" DEST "," MASK { ";" DEST "," MASK } "#".
// Scrambled with kFileScrambleByte.

#include <QByteArrayView>
#include <QString>
#include <vector>

// A route entry's fields are at most 15 characters. Longer fields are kept to 16 bytes, so
// the dotted-address check still rejects them instead of reading a shorter, different address.
inline constexpr qsizetype kRouteFieldMaxChars = 15;
inline constexpr qsizetype kRouteFieldKeptBytes = kRouteFieldMaxChars + 1;

inline const QString kRouteListFailure = QStringLiteral("程序文件2加载错误请重新下载程序！\n");

struct RouteEntry {
    QString destination;
    QString mask;

    friend bool operator==(const RouteEntry&, const RouteEntry&) = default;
};

// The entries of the first record the key search lands on in unscrambled rlist.dat text.
// The search is not anchored to the start of a record: it looks for KEY ":" anywhere, and a
// byte that breaks a partial match is not tried again as the start of a new one.
std::vector<RouteEntry> FindRouteEntries(QByteArrayView text, QByteArrayView searchKey);

// The entries of the route key's record in the installed rlist.dat (program directory, never
// the user data directory); empty when the key
// has none. When the file cannot be opened, shows kRouteListFailure.
std::vector<RouteEntry> ReadRouteList(QStringView routeKey);
