// rlist.dat: the scrambled file searched for a route key's record. Input: the route key
// (UTF-8), 0xFF, then the file's bytes as stored.

#include "FuzzSupport.h"
#include "os/TextCodec.h"
#include "tunnel/DataFileScramble.h"
#include "tunnel/RouteList.h"

namespace {

// True when the text holds ',', ';' or '#'; the count below treats ';' and '#' as entry ends, so a
// field holding any of these means a separator got into a field.
bool HoldsSeparator(const QString& text) {
    return text.contains(u',') || text.contains(u';') || text.contains(u'#');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWorkDir();
    const std::vector<QByteArray> parts = SplitInput(data, size, 2);
    const QString routeKey = QString::fromUtf8(parts[0]);
    WriteWholeFile(QStringLiteral("rlist.dat"), parts[1]);
    // A copy of the stored bytes goes through ScrambleBytes in place; reading the file must give
    // exactly what FindRouteEntries finds in this copy.
    QByteArray text = parts[1];
    ScrambleBytes(text);

    const std::vector<RouteEntry> entries = ReadRouteList(routeKey);
    // The record is looked up by the route key in the ANSI code page followed by ':', so the key
    // "net" searches for "net:".
    const QByteArray searchKey = os::UnicodeToAnsi(routeKey) + ':';
    FUZZ_CHECK(entries == FindRouteEntries(text, searchKey),
               QStringLiteral("the file read differs from its unscrambled text"));
    if (entries.empty()) return 0;

    // Only the first match is located; any later match also lies inside the rest of the text, so
    // counting ';' and '#' there bounds the entries, one end per entry.
    const qsizetype record = text.indexOf(searchKey);
    FUZZ_CHECK(record >= 0, QStringLiteral("entries for %1, which the text does not hold").arg(Shown(searchKey)));
    const QByteArrayView after = QByteArrayView(text).sliced(record + searchKey.size());
    FUZZ_CHECK(entries.size() <= static_cast<size_t>(after.count(';') + after.count('#')),
               QStringLiteral("%1 entries, more than their ends").arg(entries.size()));
    for (const RouteEntry& entry : entries) {
        FUZZ_CHECK(!HoldsSeparator(entry.destination) && !HoldsSeparator(entry.mask),
                   QStringLiteral("entry %1,%2 holds a separator").arg(Shown(entry.destination), Shown(entry.mask)));
        // Kept to 16 bytes: enough for the dotted check to refuse what was longer.
        for (const QString* field : {&entry.destination, &entry.mask})
            FUZZ_CHECK(os::UnicodeToAnsi(*field).size() <= kRouteFieldKeptBytes &&
                           field->size() <= kRouteFieldKeptBytes,
                       QStringLiteral("route field %1 is too long").arg(Shown(*field)));
    }
    return 0;
}
