/*
 * Turns the readable game source into the flat glist.dat field text, and turns that text back into
 * source. BuildGameList checks each non-comment line as exactly four comma-separated fields and
 * converts each field to ANSI bytes. It appends every field followed by a comma, so the output is
 * a flat run of fields with no line structure. It stops at the first mistake, with error.line
 * naming that line. DumpGameList reads the fields through GameListFields and regroups them in
 * fours.
 */
#include "GameSource.h"

#include <QStringList>

#include "os/TextCodec.h"
#include "tunnel/GameList.h"

namespace {

constexpr int kFieldsPerGame = 4;
const char* const kFieldNames[kFieldsPerGame] = {"search code", "name", "third field", "route key"};

// The game picker turns the typed letters a to z into capitals and compares exactly, so a
// search code holding one of them could never be matched.
bool HasLowerCaseLetter(const QString& field) {
    for (const QChar c : field)
        if (c >= u'a' && c <= u'z') return true;
    return false;
}

// Characters that end a field or a route-list record: never inside a field.
bool HasSeparator(const QString& field) {
    for (const QChar c : QStringView(u",:;#"))
        if (field.contains(c)) return true;
    return false;
}

}  // namespace

std::optional<QByteArray> BuildGameList(const QString& source, SourceError& error) {
    QByteArray text;
    int gameCount = 0;
    const QStringList lines = source.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        // Set before any check on this line, so any failure below reports this line; it is reset
        // to 0 once every line has passed.
        error.line = i + 1;
        // A trailing comma counts as a field, so "AB, Name, x, k," has five fields and is
        // rejected.
        const QStringList fields = line.split(u',');
        if (fields.size() != kFieldsPerGame) {
            error.what = QStringLiteral("a game has four fields separated by commas");
            return std::nullopt;
        }
        for (int f = 0; f < kFieldsPerGame; ++f) {
            const QString field = fields[f].trimmed();
            const QByteArray bytes = os::UnicodeToAnsi(field);
            const QString name = QString::fromLatin1(kFieldNames[f]);
            // Only the first rule that fails is reported. The order is empty, not representable,
            // too many bytes, then the field-specific limits. The third field only gets the
            // general checks. The character limits count QChars, which can differ from the byte
            // count in a multibyte code page.
            if (field.isEmpty())
                error.what = name + " is empty";
            else if (os::AnsiToUnicode(bytes) != field)
                error.what = name + " has characters the ANSI code page cannot hold";
            else if (bytes.size() > kGameFieldMaxBytes)
                error.what =
                    name + QStringLiteral(" is longer than %1 bytes").arg(kGameFieldMaxBytes);
            else if (f == 0 && field.size() > kSearchCodeMaxChars)
                error.what =
                    name + QStringLiteral(" is longer than %1 characters").arg(kSearchCodeMaxChars);
            else if (f == 0 && HasLowerCaseLetter(field))
                error.what = name + QStringLiteral(
                                        " must be written in capitals: the game picker matches "
                                        "typed letters as capitals");
            else if (f == 1 && field.size() > kGameNameMaxChars)
                error.what =
                    name + QStringLiteral(" is longer than %1 characters").arg(kGameNameMaxChars);
            else if (f == 3 && (bytes.size() > kRouteKeyMaxBytes || HasSeparator(field)))
                error.what = name + QStringLiteral(" must be at most %1 bytes without , : ; #")
                                        .arg(kRouteKeyMaxBytes);
            // This relies on error.what being empty on entry, because any text already in it stops
            // the build at the first field.
            if (!error.what.isEmpty()) return std::nullopt;
            // Four games of fields A to D give "A,B,C,D,A,B,C,D,…", with a comma after the last
            // field as well.
            text += bytes + ',';
        }
        // Counted after the game's fields are appended, so the game beyond kMaxGames is the one
        // reported, with its own line.
        if (++gameCount > kMaxGames) {
            error.what = QStringLiteral("more than %1 games").arg(kMaxGames);
            return std::nullopt;
        }
    }
    error.line = 0;
    return text;
}

QString DumpGameList(const QByteArray& text) {
    const std::vector<QByteArray> fields = GameListFields(text);
    // The header and the incomplete-game note start with '#', so feeding a dump back into
    // BuildGameList skips them.
    QString source = QStringLiteral("# search code, name, third field, route key\n");
    size_t first = 0;
    // Only whole groups of four are printed as games; ten fields give two games and a comment
    // holding the last two.
    for (; first + kFieldsPerGame <= fields.size(); first += kFieldsPerGame) {
        QStringList game;
        for (int f = 0; f < kFieldsPerGame; ++f) game.append(os::AnsiToUnicode(fields[first + f]));
        // Fields are joined with ", ", and BuildGameList trims each field, so the spaces do not
        // change a rebuilt file.
        source += game.join(QStringLiteral(", ")) + u'\n';
    }
    if (first < fields.size()) {
        source += QStringLiteral("# an incomplete game that the client does not count:");
        for (; first < fields.size(); ++first) source += u' ' + os::AnsiToUnicode(fields[first]);
        source += u'\n';
    }
    return source;
}
