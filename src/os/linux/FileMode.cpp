/*
 * Sets or reads permission bits: exactly 0700 for the owner, or the low twelve stat mode bits,
 * with -1 on failure.
 */
#include "os/FileMode.h"

#include <sys/stat.h>

#include <QFile>

namespace os {

bool MakeExecutableForOwner(const QString& path) {
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

int FileModeBits(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace os
