#pragma once
// Routes the chosen game's networks through the tunnel once the link is up.
//
// The tunnel address is the first local "172." address that was not there before dialling.
// Each valid entry of the game's route list becomes `ip route add DEST/LEN dev IFACE`, IFACE
// being the interface that carries the tunnel address (on a point-to-point link that is the
// route through our own end of the tunnel). The routes are never removed by the client.

#include <QString>
#include <QStringList>

// The local IPv4 addresses whose dotted text begins with "172.", in interface order.
QStringList FindLocalAddresses();
// The first local "172." address that is not in the pre-dial list; empty when none.
QString FindTunnelAddress(const QStringList& preDialAddresses);
// Adds the routes of the game (by the name in the game box). Starts the route tool once per
// valid entry, directly and without waiting for it; reports nothing.
void InstallGameRoutes(QStringView gameName, const QStringList& preDialAddresses);
