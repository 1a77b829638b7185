#pragma once
// Writes one route straight into the forwarding table, after checking its parts. Each failed
// check writes one diagnostic line to the debug log.

#include <QString>

// destination, mask, gateway and interface address are dotted texts; the interface address
// must be one of this computer's. A gateway equal to the interface address routes straight
// through that interface (a point-to-point link).
bool IpRoute(const QString& destination, const QString& mask, const QString& gateway,
             const QString& interfaceAddress, int metric);
