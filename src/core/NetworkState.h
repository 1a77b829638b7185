#pragma once
// How far the start-up network check has come. Other windows read it to know whether the
// node table is ready.

enum NetworkStateValue : int {
    kNetStateIdle = 0,          // no check running (also after an early failure)
    kNetStateFetching = 1,      // the node list is being fetched and measured
    kNetStateCacheLoaded = 2,   // the table came from seti.dat and is being measured
    kNetStateMeasured = 3,      // every address measured, the address table sorted
    kNetStateUpdateDue = 100,   // a changed node list is about to be fetched
    // The node list could not be fetched: the check has ended and nothing more will come, so
    // whoever waits for the table stops waiting. Terminal, like kNetStateMeasured.
    kNetStateFailed = -1,
};

int NetworkState();
void SetNetworkState(int state);
