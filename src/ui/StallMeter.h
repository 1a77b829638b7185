#pragma once
// How long the window thread ever stalls. With the debug log on, a 10 ms timer runs on the
// window thread from the moment the first window is shown; how much later than due it fires
// is how long the thread was busy elsewhere. At the end of the process one line gives the
// worst lateness:
//   window thread: worst timer lateness N ms (T ms after the first window was shown), K over 50 ms in S s
// With the debug log off it does nothing.

#include <chrono>

inline constexpr std::chrono::milliseconds kStallMeterTick{10};
// A stall beyond this is one the user notices.
inline constexpr std::chrono::milliseconds kNoticeableStall{50};

// Call once on the window thread, after the application object exists.
void StartStallMeter();
