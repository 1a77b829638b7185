#pragma once
// Surveys of the address table: each address is measured in turn, in table order, with no
// pause in between, and its result (whatever it is) becomes the address's latency.
// They block for up to about a second per silent address, so callers run them on a worker.

#include <QByteArray>
#include <QString>
#include <functional>

// Measures one host given as 8-bit text; PingHost unless a test installs another.
using Prober = std::function<int(const QByteArray& host)>;

// Installs the prober the surveys and the row refresh use; an empty one restores PingHost.
void InstallProber(Prober prober);
// Runs the installed prober.
int Probe(const QByteArray& host);

// The host text handed to the prober for a server address: the ANSI code page, at most
// 259 bytes (a 260-byte buffer with its terminating zero).
QByteArray ProbeHostText(const QString& serverAddress);

// Measures the address entries whose latency is still 0.
void PingUnmeasured();
// Measures every address entry.
void PingAll();
