#pragma once
// Where the running program lives, and how layout paths written with '\' become file paths.

#include <QString>

namespace os {

inline constexpr QChar kPathSeparator = u'/';

// Full path of the running executable.
QString ModulePath();

// The directory part of an executable path, ending with the separator; empty when the
// path names no directory.
QString DirectoryWithSeparator(const QString& executablePath);

// Joins a directory (ending with the separator) and a relative path written with '\'.
QString JoinLayoutPath(const QString& directory, const QString& relativeWithBackslashes);

// Is there a file (or anything) at this path?
bool FileExists(const QString& path);

}  // namespace os
