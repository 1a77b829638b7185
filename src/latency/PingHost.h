#pragma once
// One blocking ICMP echo measurement of a host.

#include <QByteArray>
#include <QtGlobal>

// Latency results besides a round trip of 1 to 249 ms (the same values as the node table's).
inline constexpr int kPingUnresolved = 0;
inline constexpr int kPingNoReply = 250;
inline constexpr int kPingSocketError = 501;

// Round-trip time in milliseconds of an echo request to the host (a host name, or a dotted
// IPv4 address, as 8-bit text): 1 to 249; 250 when no usable reply came in two attempts of
// 250 ms; 0 when the host could not be resolved (nothing is sent); 501 on a socket error,
// such as when no ICMP socket can be opened. Safe to call from several threads at once.
int PingHost(const QByteArray& host);

// The process-wide echo sequence counter: the sequence number the next request carries.
quint16 EchoSequenceCounter();
