#pragma once
// Files that only their owner may read: written whole, or not at all.

#include <QByteArrayView>
#include <QString>

namespace os {

// Writes the bytes to a new file of mode 0600 beside `path` and renames it over `path`, so
// readers see the old content or the new, never a mix. Whatever was at `path` (an older file
// with other permissions, a symbolic link) is replaced, not written through. False when the
// file could not be written; `path` is then unchanged.
bool WritePrivateFile(const QString& path, QByteArrayView bytes);

// Creates the directory (and missing parents) and gives it mode 0700.
bool MakePrivateDirectory(const QString& path);

}  // namespace os
