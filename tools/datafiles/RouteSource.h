#pragma once
// rlist.dat from its readable source, and back.
//
// Source: UTF-8 text, one route key per line: the key, a colon, then its networks as
// ADDRESS/MASK separated by spaces. Lines starting with '#' and blank lines are ignored.

#include <QByteArray>
#include <QString>
#include <optional>

#include "SourceError.h"

// The unscrambled rlist.dat text, or the first mistake found. A key that the client's search
// would find inside an earlier record is a mistake too.
std::optional<QByteArray> BuildRouteList(const QString& source, SourceError& error);
// The source text of unscrambled rlist.dat text.
QString DumpRouteList(const QByteArray& text);
