/*
 * Formats seconds as zero-padded HH:MM:SS, clamping negatives to zero; 90061 s gives "01:01:01".
 */
#include "app/ElapsedTime.h"

QString ElapsedText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const auto two = [](std::int64_t value) {
        return QString::number(value).rightJustified(2, u'0');
    };
    return two(seconds / 3600 % 24) + u':' + two(seconds / 60 % 60) + u':' + two(seconds % 60);
}
