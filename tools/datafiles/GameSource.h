#pragma once
// glist.dat from its readable source, and back.
//
// Source: UTF-8 text, one game per line: search code, name, third field, route key, separated
// by commas. Lines starting with '#' and blank lines are ignored.

#include <QByteArray>
#include <QString>
#include <optional>

#include "SourceError.h"

// The unscrambled glist.dat text, or the first mistake found.
std::optional<QByteArray> BuildGameList(const QString& source, SourceError& error);
// The source text of unscrambled glist.dat text, as the client reads it.
QString DumpGameList(const QByteArray& text);
