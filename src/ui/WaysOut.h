#pragma once
// What every way out of the client does besides the exit steps of others: the tunnel port
// becomes the process's, and ending (the tray's exit, the close prompt's exit, a signal, the
// session's end, the event loop's end) hangs the link up and restores the hosts file first.

class TunnelPort;

// Window thread, once, after the application object. The port lives until the process ends.
void InstallWaysOut(TunnelPort& tunnel);
