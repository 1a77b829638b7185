#pragma once
// The location page answers with HTML that carries the caller's public address and place
// between '[' and ']'.

#include <QString>

// The characters after the first '[' that is not the very first character, up to the next
// ']' or the end; empty when there is no such '['.
QString ExtractLocation(QStringView reply);
