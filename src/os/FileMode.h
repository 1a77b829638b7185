#pragma once
// Permission changes on files the program wrote itself.

#include <QString>

namespace os {

// Mode 0700: the owner may read, write and run the file; nobody else may do anything.
bool MakeExecutableForOwner(const QString& path);

// The file's permission bits (e.g. 0600), or -1 when the file cannot be examined.
int FileModeBits(const QString& path);

}  // namespace os
