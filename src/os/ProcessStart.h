#pragma once
// Starting other programs: directly, never through a shell, and not waited for.

#include <QString>
#include <QStringList>

namespace os {

// Starts `program` (a path) with the given arguments in the current directory and returns
// at once; the program is not waited for and outlives the caller. No shell sees the program
// path or the arguments. False when the program could not be started.
bool StartDetached(const QString& program, const QStringList& arguments = {});

}  // namespace os
