/*
 * The check's state is one atomic int, starting at idle.
 */
#include "core/NetworkState.h"

#include <atomic>

namespace {
std::atomic<int> g_networkState{kNetStateIdle};
}

int NetworkState() { return g_networkState.load(); }
void SetNetworkState(int state) { g_networkState.store(state); }
