#pragma once
// Files that only their owner may read: written whole, or not at all.

#include <QByteArrayView>
#include <QString>

namespace os {

// Writes the bytes to a new file of mode 0600 beside `path` and renames it over `path`, so
// readers see the old content or the new, never a mix (os/ReplaceFile.h). Whatever was at
// `path` (an older file with other permissions, a symbolic link) is replaced, not written
// through; where the rename is impossible, a file of ours there is written in place and made
// 0600. False when the file could not be written.
bool WritePrivateFile(const QString& path, QByteArrayView bytes);

// Creates the directory (and missing parents) and gives it mode 0700.
bool MakePrivateDirectory(const QString& path);

}  // namespace os
