#pragma once
// Lets the window messages that are waiting run once, without waiting for more: what a
// window calls after changing a status text during long work on its own thread.

void PumpMessages();
