/*
 * Forwards to the installed port's Shutdown; without one, nothing happens.
 */
#include "app/TunnelShutdown.h"

#include "app/TunnelPort.h"

void ShutdownTunnel(std::chrono::milliseconds limit) {
    if (TunnelPort* port = InstalledTunnelPort()) port->Shutdown(limit);
}
