// glist.dat: the scrambled file read into the game table. Input: the file's bytes as stored.

#include <QList>

#include "FuzzSupport.h"
#include "os/TextCodec.h"
#include "tunnel/DataFileScramble.h"
#include "tunnel/GameList.h"

namespace {

// The fields as the file spells them, uncut. A comma closes a field; a comma right after
// another adds nothing (a leading comma closes an empty first field).
std::vector<QByteArray> WholeFields(const QByteArray& text) {
    std::vector<QByteArray> fields;
    const QList<QByteArray> pieces = text.split(',');
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (i == 0 || !pieces[i].isEmpty()) fields.push_back(pieces[i]);
    return fields;
}

// afterRoundTrip: the kept text went through the code page again, so an undecodable byte
// reads as what U+FFFD encodes to ('?' in GBK).
void CheckKept(const QString& kept, const QByteArray& whole, const char* what, int game,
               bool afterRoundTrip = false) {
    QString wholeText = os::AnsiToUnicode(whole);
    if (afterRoundTrip)
        wholeText.replace(QChar(0xFFFD), os::AnsiToUnicode(os::UnicodeToAnsi(u"\uFFFD")));
    FUZZ_CHECK(IsCharacterPrefix(kept, wholeText),
               QStringLiteral("game %1: %2 %3 kept as %4, not a cut between characters")
                   .arg(game).arg(what, Shown(wholeText), Shown(kept)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWorkDir();
    const QByteArrayView stored(data, static_cast<qsizetype>(size));
    WriteWholeFile(QStringLiteral("glist.dat"), stored);
    QByteArray text = stored.toByteArray();
    ScrambleBytes(text);
    QByteArray again = text;
    ScrambleBytes(again);
    FUZZ_CHECK(again == stored, QStringLiteral("scrambling twice is not the identity"));

    GameTable& table = GameTable::Instance();
    table.Reset();
    FUZZ_CHECK(LoadGameList(kGameListFailureMain), QStringLiteral("glist.dat could not be read"));
    const std::vector<Game> games = table.Games();
    FUZZ_CHECK(table.Loaded() && games == ParseGameList(text),
               QStringLiteral("the file read differs from its unscrambled text"));

    const std::vector<QByteArray> fields = GameListFields(text);
    const std::vector<QByteArray> whole = WholeFields(text);
    // The last field counts only when its comma came.
    const size_t complete = text.isEmpty() ? 0 : text.endsWith(',') ? whole.size() : whole.size() - 1;
    FUZZ_CHECK(fields.size() == complete,
               QStringLiteral("%1 fields, %2 closed by a comma").arg(fields.size()).arg(complete));
    for (size_t i = 0; i < fields.size(); ++i) {
        FUZZ_CHECK((i == 0 || !fields[i].isEmpty()) && !fields[i].contains(',') &&
                       fields[i].size() <= kGameFieldMaxBytes && whole[i].startsWith(fields[i]),
                   QStringLiteral("field %1 is %2").arg(i).arg(Shown(fields[i])));
    }
    FUZZ_CHECK(games.size() == std::min<size_t>(fields.size() / 4, kMaxGames),
               QStringLiteral("%1 games from %2 fields").arg(games.size()).arg(fields.size()));
    for (size_t g = 0; g < games.size(); ++g) {
        const Game& game = games[g];
        FUZZ_CHECK(game.searchCode.size() <= kSearchCodeMaxChars &&
                       game.name.size() <= kGameNameMaxChars &&
                       os::UnicodeToAnsi(game.routeKey).size() <= kRouteKeyMaxBytes,
                   QStringLiteral("game %1 passes a limit").arg(g));
        CheckKept(game.searchCode, whole[4 * g], "search code", int(g));
        CheckKept(game.name, whole[4 * g + 1], "name", int(g));
        CheckKept(game.routeKey, whole[4 * g + 3], "route key", int(g), true);
        FUZZ_CHECK(FindRouteKey(game.name).has_value(), QStringLiteral("game %1 not found by name").arg(g));
    }
    return 0;
}
