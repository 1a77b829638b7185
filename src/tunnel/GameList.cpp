/*
 * Reads glist.dat into a process-wide game table. The file's bytes are unscrambled, split into
 * comma-ended fields, cut to byte limits, decoded from the ANSI code page and grouped four at a
 * time into games, which Publish hands to the table all at once. The table guards its games and
 * loaded flag with one mutex, and readers get copies. A lookup made during a load therefore sees
 * either the old list or the new one.
 */
#include "tunnel/GameList.h"

#include <QFile>

#include "core/MessageBoxPort.h"
#include "core/ProgramPaths.h"
#include "os/TextCodec.h"
#include "tunnel/AnsiText.h"
#include "tunnel/DataFileScramble.h"

namespace {

// The position of each field within a game's group of four; the third is never read.
enum class FieldSlot { SearchCode = 0, Name = 1, Ignored = 2, RouteKey = 3 };
constexpr int kFieldsPerGame = 4;
// Bytes a field collects beyond its limit: enough to finish a character the limit cuts.
constexpr qsizetype kCharacterTailBytes = 3;

// The field cut to kGameFieldMaxBytes between two characters of the ANSI code page: what is
// kept decodes to the start of what the whole field decodes to, never to half a character.
QByteArray CutField(const QByteArray& field) {
    if (field.size() <= kGameFieldMaxBytes) return field;
    const QString whole = os::AnsiToUnicode(field);
    // Tries prefixes from the limit downward and keeps the longest whose decoding starts the whole
    // field's. With a two-byte character at bytes 198-199, a 199-byte prefix ends in its first
    // half, so the decodings differ and 198 bytes are kept.
    for (qsizetype kept = kGameFieldMaxBytes; kept > 0; --kept) {
        const QString text = os::AnsiToUnicode(QByteArrayView(field).first(kept));
        // A trailing high surrogate would be half of a character outside the basic plane, so such
        // a cut is passed over too.
        if (whole.startsWith(text) && !text.back().isHighSurrogate()) return field.first(kept);
    }
    return {};
}

}  // namespace

GameTable& GameTable::Instance() {
    // Built on first use; since C++11, the initialisation of a function-local static is
    // thread-safe.
    static GameTable table;
    return table;
}

void GameTable::Reset() {
    std::lock_guard lock(mutex_);
    games_.clear();
    loaded_ = false;
}

void GameTable::Publish(std::vector<Game> games) {
    std::lock_guard lock(mutex_);
    games_ = std::move(games);
    loaded_ = true;
}

std::vector<Game> GameTable::Games() const {
    // Returns a copy made under the lock, so callers may keep it while the table is replaced.
    std::lock_guard lock(mutex_);
    return games_;
}

int GameTable::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(games_.size());
}

bool GameTable::Loaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

std::optional<QString> GameTable::RouteKeyOf(QStringView gameName) const {
    std::lock_guard lock(mutex_);
    for (const Game& game : games_)
        if (game.name == gameName) return game.routeKey;
    return std::nullopt;
}

std::vector<QByteArray> GameListFields(QByteArrayView text) {
    std::vector<QByteArray> fields;
    QByteArray field;
    bool afterComma = false;
    for (const char byte : text) {
        if (byte == ',') {
            afterComma = true;
            continue;
        }
        // A field is pushed only when a byte other than a comma follows, so a run of commas closes
        // one field, not several.
        if (afterComma) {
            fields.push_back(CutField(field));
            field.clear();
            afterComma = false;
        }
        // A field keeps at most 202 bytes, the limit plus room to finish a character the limit
        // splits; CutField then decides where to cut.
        if (field.size() < kGameFieldMaxBytes + kCharacterTailBytes) field.append(byte);
    }
    // A field that a comma closed is complete at the end; one without its comma is not.
    if (afterComma) fields.push_back(CutField(field));
    return fields;
}

std::vector<Game> ParseGameList(QByteArrayView text) {
    const std::vector<QByteArray> fields = GameListFields(text);
    std::vector<Game> games;
    // Only whole groups of four make games; leftover fields at the end make none.
    for (size_t first = 0; first + kFieldsPerGame <= fields.size(); first += kFieldsPerGame) {
        if (games.size() >= static_cast<size_t>(kMaxGames)) break;
        Game game;
        const auto slot = [&](FieldSlot which) { return fields[first + static_cast<int>(which)]; };
        game.searchCode = os::AnsiToUnicode(slot(FieldSlot::SearchCode)).left(kSearchCodeMaxChars);
        game.name = os::AnsiToUnicode(slot(FieldSlot::Name)).left(kGameNameMaxChars);
        const QString key = os::AnsiToUnicode(slot(FieldSlot::RouteKey));
        // The route key is cut by ANSI bytes, not characters: it is re-encoded, cut to at most 7
        // bytes at a character boundary, and decoded again.
        game.routeKey = os::AnsiToUnicode(AnsiCut(key, kRouteKeyMaxBytes));
        games.push_back(std::move(game));
    }
    return games;
}

bool LoadGameList(const QString& failureMessage) {
    QFile file(ProgramFile(u"glist.dat"));
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(failureMessage);
        return false;
    }
    QByteArray text = file.readAll();
    // Unscrambled in place before parsing, since the parser reads plain ANSI text.
    ScrambleBytes(text);
    // Publish replaces the whole list and sets the loaded flag, even when the file held no game.
    GameTable::Instance().Publish(ParseGameList(text));
    return true;
}

std::optional<QString> FindRouteKey(QStringView gameName) {
    return GameTable::Instance().RouteKeyOf(gameName);
}
