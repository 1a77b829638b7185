// The location page's reply: the text between the first '[' after the first character and
// the next ']'. Input: the reply as UTF-8.

#include "FuzzSupport.h"
#include "service/LocationReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString location = ExtractLocation(reply);
    const qsizetype open = reply.indexOf(u'[', 1);
    if (open < 0) {
        FUZZ_CHECK(location.isEmpty(), QStringLiteral("%1 from %2").arg(Shown(location), Shown(reply)));
        return 0;
    }
    FUZZ_CHECK(!location.contains(u']') && QStringView(reply).sliced(open + 1).startsWith(location),
               QStringLiteral("%1 from %2").arg(Shown(location), Shown(reply)));
    const qsizetype end = open + 1 + location.size();
    FUZZ_CHECK(end == reply.size() || reply[end] == u']',
               QStringLiteral("%1 from %2 stops early").arg(Shown(location), Shown(reply)));
    return 0;
}
