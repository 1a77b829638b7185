#pragma once
// The tunnel's part of ending the process: every way out (the tray's exit, the close prompt's
// exit, SIGTERM/SIGINT/SIGHUP, the session's end) calls it before the process ends, so no link,
// no pppd and no changed hosts file outlives the client.

#include <chrono>

inline constexpr std::chrono::milliseconds kTunnelShutdownLimit{3000};

// Any thread except inside a signal handler: abandons a running dial, hangs up the link,
// waits at most `limit` for it to end and restores the hosts file, through the installed
// tunnel port. Does nothing when no port is installed.
void ShutdownTunnel(std::chrono::milliseconds limit = kTunnelShutdownLimit);
