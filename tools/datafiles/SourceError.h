#pragma once
// A mistake in a readable data-file source, with the line it is on.

#include <QString>

struct SourceError {
    int line = 0;  // 1-based; 0 when the mistake is not on one line
    QString what;
};
