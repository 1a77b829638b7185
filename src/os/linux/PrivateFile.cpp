#include "os/PrivateFile.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "os/ReplaceFile.h"

namespace os {

bool WritePrivateFile(const QString& path, QByteArrayView bytes) {
    return ReplaceFile(path, bytes, {.privateFile = true});
}

bool MakePrivateDirectory(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

}  // namespace os
