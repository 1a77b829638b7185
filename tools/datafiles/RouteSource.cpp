/*
 * Turns the readable route source into rlist.dat text, and turns that text back into source.
 * BuildRouteList parses each non-comment line into a Record: it validates the key, rejects
 * duplicates, and checks each ADDRESS/MASK through CheckNetwork. Once every line has passed, it
 * writes every record as KEY:ADDR,MASK;ADDR,MASK#. It then reruns the client's lookup,
 * FindRouteEntries, for each key and requires that the lookup returns that record's own entries.
 * DumpRouteList splits the text on '#' and ';' and restores the slashes.
 */
#include "RouteSource.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <vector>

#include "os/TextCodec.h"
#include "tunnel/DottedQuad.h"
#include "tunnel/GameList.h"
#include "tunnel/RouteList.h"

namespace {

// The source line is kept so the second pass, which runs after all lines are parsed, can still
// report where a record came from.
struct Record {
    int line;
    QByteArray key;
    std::vector<RouteEntry> entries;
};

// A number written with a leading zero (010) is decimal to the client but octal to other
// readers of dotted quads: such an address would not mean one network to everyone.
bool HasLeadingZero(QStringView dottedQuad) {
    for (QStringView number : dottedQuad.tokenize(u'.'))
        if (number.size() > 1 && number.front() == u'0') return true;
    return false;
}

// Splits NETWORK at its first slash into entry's text fields and returns false with a message in
// what on the first failing rule. Without a slash the whole text is the destination and the mask
// is empty. It assumes what is empty on entry.
bool CheckNetwork(const QString& network, RouteEntry& entry, QString& what) {
    const qsizetype slash = network.indexOf(u'/');
    entry.destination = network.left(slash);
    entry.mask = slash < 0 ? QString() : network.mid(slash + 1);
    const std::optional<std::uint32_t> destination = ParseDottedQuad(entry.destination);
    const std::optional<std::uint32_t> mask = ParseDottedQuad(entry.mask);
    if (!destination || !mask)
        what = network + QStringLiteral(" is not ADDRESS/MASK in dotted IPv4 notation");
    else if (HasLeadingZero(entry.destination) || HasLeadingZero(entry.mask))
        what = network + QStringLiteral(": a number with a leading zero reads as octal elsewhere");
    else if (!PrefixLengthOfMask(*mask))
        what = network + QStringLiteral(": the mask's one bits are not contiguous");
    else if ((*destination & *mask) != *destination)
        what = network + QStringLiteral(": the address has bits outside the mask");
    return what.isEmpty();
}

}  // namespace

std::optional<QByteArray> BuildRouteList(const QString& source, SourceError& error) {
    std::vector<Record> records;
    QSet<QByteArray> keys;
    const QStringList lines = source.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        error.line = i + 1;
        // With no colon, left(-1) returns the whole line; the test below rejects that case anyway.
        const qsizetype colon = line.indexOf(u':');
        const QString key = line.left(colon).trimmed();
        const QByteArray keyBytes = os::UnicodeToAnsi(key);
        if (colon < 0 || key.isEmpty() || keyBytes.size() > kRouteKeyMaxBytes ||
            os::AnsiToUnicode(keyBytes) != key ||
            key.contains(QRegularExpression(u"[,;#\\s]"_qs))) {
            error.what = QStringLiteral(
                             "a line starts with a route key of at most %1 bytes "
                             "(no , ; # or space) and a colon")
                             .arg(kRouteKeyMaxBytes);
            return std::nullopt;
        }
        // Duplicates are compared as the ANSI bytes that end up in the file.
        if (keys.contains(keyBytes)) {
            error.what = QStringLiteral("route key %1 appears twice").arg(key);
            return std::nullopt;
        }
        keys.insert(keyBytes);
        Record record{i + 1, keyBytes, {}};
        // Networks are separated by any run of whitespace after the colon.
        const QStringList networks =
            line.mid(colon + 1).split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts);
        if (networks.isEmpty()) {
            error.what = QStringLiteral("route key %1 has no networks").arg(key);
            return std::nullopt;
        }
        for (const QString& network : networks) {
            RouteEntry entry;
            if (!CheckNetwork(network, entry, error.what)) return std::nullopt;
            record.entries.push_back(entry);
        }
        records.push_back(std::move(record));
    }

    QByteArray text;
    for (const Record& record : records) {
        text += record.key + ':';
        for (size_t e = 0; e < record.entries.size(); ++e) {
            if (e > 0) text += ';';
            text +=
                record.entries[e].destination.toLatin1() + ',' + record.entries[e].mask.toLatin1();
        }
        text += '#';
    }
    // The client's key search is not anchored to a record's start: make sure every key finds
    // its own record (key 2 after key 12 would read the record of 12).
    for (const Record& record : records) {
        // On a mismatch the error names the later line, the one that has to move; an empty source
        // gives empty text and passes trivially.
        if (FindRouteEntries(text, record.key + ':') != record.entries) {
            error.line = record.line;
            error.what = QStringLiteral(
                             "the client's search for route key %1 lands in an earlier "
                             "record; move this line above it")
                             .arg(os::AnsiToUnicode(record.key));
            return std::nullopt;
        }
    }
    error.line = 0;
    return text;
}

QString DumpRouteList(const QByteArray& text) {
    QString source = QStringLiteral("# route key: networks as ADDRESS/MASK\n");
    // The '#' after the last record leaves an empty piece, which is skipped.
    for (const QByteArray& record : text.split('#')) {
        if (record.isEmpty()) continue;
        const qsizetype colon = record.indexOf(':');
        // A record without a colon is printed whole as a key followed by ':' with no networks.
        source += os::AnsiToUnicode(record.left(colon)) + u':';
        if (colon >= 0) {
            for (const QByteArray& entry : record.mid(colon + 1).split(';')) {
                QByteArray network = entry;
                // Turns each stored "ADDR,MASK" back into the source's ADDR/MASK form.
                network.replace(',', '/');
                source += u' ' + os::AnsiToUnicode(network);
            }
        }
        source += u'\n';
    }
    return source;
}
