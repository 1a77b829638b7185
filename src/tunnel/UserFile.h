#pragma once
// The user file (user.dat): the games recently shown in the game box and the last-used node.
//
// Text: CURRENT ";" { OTHER-GAME ";" } "#" NODE-ADDRESS ";" NODE-NAME ";", in the ANSI code
// page, scrambled with kFileScrambleByte, at most 1999 bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

inline constexpr qsizetype kUserFileMaxBytes = 1999;
inline constexpr int kUserFileMaxOtherGames = 6;
// Byte limits of the fields written.
inline constexpr qsizetype kUserGameMaxBytes = 299;
inline constexpr qsizetype kUserNodeAddressMaxBytes = 99;
inline constexpr qsizetype kUserNodeNameMaxBytes = 199;
// Character limit of every field read.
inline constexpr int kUserFieldMaxChars = 49;

struct UserFileContent {
    QStringList recentGames;
    QString lastNodeAddress;
    QString lastNodeName;

    friend bool operator==(const UserFileContent&, const UserFileContent&) = default;
};

// The unscrambled text: the current game first, then the first six game box items other than
// it. A text that would pass kUserFileMaxBytes loses those items from the last one back until
// it fits; the current game and the last-used node are always kept.
QByteArray BuildUserFileText(QStringView currentGame, const QStringList& gameBoxItems,
                             QStringView lastNodeAddress, QStringView lastNodeName);
// Reads unscrambled text up to its end or its first zero byte.
UserFileContent ParseUserFileText(QByteArrayView text);

// Writes user.dat in the user data directory, replacing it whole (never half written). The
// scrambled bytes stop before the first zero byte. Failures are silent.
void WriteUserFile(QStringView currentGame, const QStringList& gameBoxItems,
                   QStringView lastNodeAddress, QStringView lastNodeName);
// Nothing when user.dat cannot be opened.
std::optional<UserFileContent> ReadUserFile();
