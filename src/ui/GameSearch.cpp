/*
 * Lists the game names that match what was typed in the game picker, after turning only the
 * letters a to z into capitals.
 */
#include "ui/GameSearch.h"

#include <QCollator>
#include <algorithm>

#include "tunnel/GameList.h"

QString SearchTextOf(const QString& typed) {
    QString text = typed;
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
    return text;
}

QStringList MatchingGames(const QString& typed) {
    const QString search = SearchTextOf(typed);
    QStringList names;
    if (search.isEmpty()) return names;
    for (const Game& game : GameTable::Instance().Games()) {
        if (game.searchCode.isEmpty()) break;
        if (game.searchCode.startsWith(search) || game.name.startsWith(search))
            names << game.name;
    }
    // The platform's sorted list box compared in the user's locale; so do we.
    const QCollator collator;
    // Stable sorting keeps table order among names the collator treats as equal.
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}
