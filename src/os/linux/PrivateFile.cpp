#include "os/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

#include "os/linux/WriteAll.h"

namespace os {

namespace {

}  // namespace

bool WritePrivateFile(const QString& path, QByteArrayView bytes) {
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty()) return false;
    QByteArray temporary = target + ".XXXXXX";
    // mkstemp creates the file with mode 0600 and fails rather than follow a planted link.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && detail::WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) ::unlink(temporary.constData());
    return ok;
}

bool MakePrivateDirectory(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

}  // namespace os
