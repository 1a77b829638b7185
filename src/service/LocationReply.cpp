/*
 * Pulls the bracketed text out of a reply. The search starts at index 1, so a '[' that opens the
 * reply is skipped, and an unclosed '[' keeps the rest of the reply.
 */
#include "service/LocationReply.h"

QString ExtractLocation(QStringView reply) {
    const qsizetype open = reply.indexOf(u'[', 1);
    if (open < 0) return {};
    const QStringView rest = reply.sliced(open + 1);
    const qsizetype close = rest.indexOf(u']');
    return (close < 0 ? rest : rest.left(close)).toString();
}
