/*
 * Reads one key's entries from the scrambled route list. ReadRouteList unscrambles the whole file
 * and passes FindRouteEntries the key in ANSI with ":" appended. FindRouteEntries finds that key
 * and splits the bytes after it into destination and mask fields.
 */
#include "tunnel/RouteList.h"

#include <QFile>

#include "core/MessageBoxPort.h"
#include "core/ProgramPaths.h"
#include "os/TextCodec.h"
#include "tunnel/DataFileScramble.h"

std::vector<RouteEntry> FindRouteEntries(QByteArrayView text, QByteArrayView searchKey) {
    std::vector<RouteEntry> entries;
    if (searchKey.isEmpty()) return entries;
    qsizetype matched = 0;
    qsizetype at = 0;
    // The mismatching byte is consumed, not retried, so key "ab:" is not found in "aab:": the
    // second 'a' resets the match and is skipped.
    while (at < text.size() && matched < searchKey.size()) {
        matched = text[at++] == searchKey[matched] ? matched + 1 : 0;
    }
    if (matched < searchKey.size()) return entries;

    QByteArray destination;
    QByteArray field;
    for (; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte == ',') {
            destination = field;
            field.clear();
        } else if (byte == ';' || byte == '#') {
            entries.push_back({os::AnsiToUnicode(destination), os::AnsiToUnicode(field)});
            // Each entry starts afresh: one without a comma has no destination.
            destination.clear();
            field.clear();
            if (byte == '#') break;
        } else if (field.size() < kRouteFieldKeptBytes) {
            field.append(byte);
        }
    }
    return entries;
}

std::vector<RouteEntry> ReadRouteList(QStringView routeKey) {
    // The installed list only: the root side installs what it names.
    QFile file(ProgramFile(u"rlist.dat"));
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(kRouteListFailure);
        return {};
    }
    QByteArray text = file.readAll();
    ScrambleBytes(text);
    return FindRouteEntries(text, os::UnicodeToAnsi(routeKey) + ':');
}
