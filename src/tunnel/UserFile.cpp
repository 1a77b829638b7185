/*
 * Builds, writes, reads and parses user.dat. BuildUserFileText lays out the current game, the
 * other recent games and the node. WriteUserFile scrambles that text and replaces the file.
 * ReadUserFile reads at most 2000 bytes, unscrambles them and passes them to ParseUserFileText.
 * The parser splits fields at ";" and moves to the next section at each "#".
 */
#include "tunnel/UserFile.h"

#include <QFile>
#include <vector>

#include "core/ProgramPaths.h"
#include "os/ReplaceFile.h"
#include "os/TextCodec.h"
#include "tunnel/AnsiText.h"
#include "tunnel/DataFileScramble.h"

namespace {

constexpr QStringView kUserFileName = u"user.dat";
constexpr qsizetype kUserFileReadBytes = 2000;

enum Section { kRecentGames = 0, kNodeAddress = 1, kNodeName = 2 };

}  // namespace

QByteArray BuildUserFileText(QStringView currentGame, const QStringList& gameBoxItems,
                             QStringView lastNodeAddress, QStringView lastNodeName) {
    const QByteArray current = AnsiCut(currentGame, kUserGameMaxBytes) + ';';
    std::vector<QByteArray> others;
    // The cap counts box positions, not games written: when the current game is among the first
    // six items, its skipped index still counts, so only five others are kept.
    for (qsizetype i = 0; i < gameBoxItems.size() && i < kUserFileMaxOtherGames; ++i) {
        if (gameBoxItems[i] == currentGame) continue;
        others.push_back(AnsiCut(gameBoxItems[i], kUserGameMaxBytes) + ';');
    }
    const QByteArray node = '#' + AnsiCut(lastNodeAddress, kUserNodeAddressMaxBytes) + ';' +
                            AnsiCut(lastNodeName, kUserNodeNameMaxBytes) + ';';
    // The other games run from the most recent to the oldest. When the text would pass its
    // limit the oldest of them go first: the current game and the last-used node always fit.
    const auto size = [&] {
        qsizetype total = current.size() + node.size();
        for (const QByteArray& game : others) total += game.size();
        return total;
    };
    while (!others.empty() && size() > kUserFileMaxBytes) others.pop_back();
    QByteArray text = current;
    for (const QByteArray& game : others) text += game;
    text += node;
    return text;
}

UserFileContent ParseUserFileText(QByteArrayView text) {
    UserFileContent content;
    int section = kRecentGames;
    QByteArray field;
    const auto take = [&] {
        // The cut to 49 characters follows decoding, so a game name written with up to 299 bytes
        // can come back shorter.
        const QString value = os::AnsiToUnicode(field).left(kUserFieldMaxChars);
        field.clear();
        return value;
    };
    for (const char byte : text) {
        if (byte == '\0') break;
        // Each "#" drops a half-read field, so a last recent game with no ";" is lost. After the
        // node name, further bytes only accumulate and are never taken.
        if (byte == '#') {
            ++section;
            field.clear();
        } else if (byte == ';' && section == kRecentGames) {
            content.recentGames.append(take());
        } else if (byte == ';' && section == kNodeAddress) {
            content.lastNodeAddress = take();
            ++section;
        } else if (byte == ';' && section == kNodeName) {
            content.lastNodeName = take();
            ++section;
        } else {
            field.append(byte);
        }
    }
    return content;
}

void WriteUserFile(QStringView currentGame, const QStringList& gameBoxItems,
                   QStringView lastNodeAddress, QStringView lastNodeName) {
    QByteArray bytes = BuildUserFileText(currentGame, gameBoxItems, lastNodeAddress, lastNodeName);
    ScrambleBytes(bytes);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    os::ReplaceFile(UserDataFile(kUserFileName), bytes);
}

std::optional<UserFileContent> ReadUserFile() {
    QFile file(UserDataFile(kUserFileName));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // 2000 is one byte more than the writer's 1999-byte limit; a longer file is cut here, not
    // rejected.
    QByteArray text = file.read(kUserFileReadBytes);
    ScrambleBytes(text);
    return ParseUserFileText(text);
}
