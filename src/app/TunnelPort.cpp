/*
 * An atomic pointer holds the installed port, readable from any thread.
 */
#include "app/TunnelPort.h"

#include <atomic>

namespace {
std::atomic<TunnelPort*> g_port{nullptr};
}

void InstallTunnelPort(TunnelPort* port) {
    g_port.store(port);
}
TunnelPort* InstalledTunnelPort() {
    return g_port.load();
}
