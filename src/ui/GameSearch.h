#pragma once
// The game picker's search over the game table.

#include <QStringList>

// The search text for what was typed: letters a to z become capitals, the rest stays.
QString SearchTextOf(const QString& typed);

// The names of the games whose search code or name starts with the search text of `typed`
// (compared exactly, character by character), each game once, sorted in the order of the
// user's locale. The table is read in its order up to the first game without a search code.
// Empty text lists nothing.
QStringList MatchingGames(const QString& typed);
