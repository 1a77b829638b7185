#pragma once
// The connected time as the main window shows it.

#include <QString>
#include <cstdint>

// "HH:MM:SS" of a whole number of seconds; the hours start again at 0 after 23.
QString ElapsedText(std::int64_t seconds);
