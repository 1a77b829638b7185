#pragma once
// The game list (glist.dat) and the process-wide game table.
//
// glist.dat is a flat run of fields, each ending with a comma, four per game: search code,
// game name, a third field the client reads past, route key. A comma straight after another
// comma is ignored; bytes after the last comma are ignored. Scrambled with kFileScrambleByte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <mutex>
#include <optional>
#include <vector>

inline constexpr int kMaxGames = 2000;
// A field of glist.dat holds at most this many bytes; further bytes of a field are dropped,
// and so is a character that the limit would cut in half.
inline constexpr qsizetype kGameFieldMaxBytes = 199;
// Kept lengths: search code and name in characters, route key in ANSI bytes.
inline constexpr int kSearchCodeMaxChars = 19;
inline constexpr int kGameNameMaxChars = 149;
inline constexpr qsizetype kRouteKeyMaxBytes = 7;

// What the main window and the game picker say when glist.dat cannot be read.
inline const QString kGameListFailureMain = QStringLiteral("程序文件G加载错误请重新下载程序！\n");
inline const QString kGameListFailurePicker = QStringLiteral("程序文件加载错误请重新下载程序！\n");

struct Game {
    QString searchCode;
    QString name;
    QString routeKey;

    friend bool operator==(const Game&, const Game&) = default;
};

class GameTable {
public:
    static GameTable& Instance();

    void Reset();
    // Replaces the games and sets the loaded flag.
    void Publish(std::vector<Game> games);

    std::vector<Game> Games() const;
    int Count() const;
    bool Loaded() const;
    // The route key of the first game whose name equals the text exactly.
    std::optional<QString> RouteKeyOf(QStringView gameName) const;

private:
    mutable std::mutex mutex_;
    std::vector<Game> games_;
    bool loaded_ = false;
};

// The fields of unscrambled glist.dat text in the order the client completes them: a field
// is complete when a byte other than a comma follows its comma(s), or the file ends after its
// comma. Each field is cut to at most kGameFieldMaxBytes, between two characters.
std::vector<QByteArray> GameListFields(QByteArrayView text);
// The games those fields make; a game whose fourth field is missing is not counted. At most
// kMaxGames games, later ones are dropped.
std::vector<Game> ParseGameList(QByteArrayView text);

// Reads glist.dat from the program directory into the game table. When it cannot be opened,
// shows failureMessage and leaves the table and its loaded flag as they were.
bool LoadGameList(const QString& failureMessage);
std::optional<QString> FindRouteKey(QStringView gameName);
