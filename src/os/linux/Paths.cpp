#include "os/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <vector>

namespace os {

QString ModulePath() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    return QFile::decodeName(QByteArray(buffer.data(), n));
}

QString DirectoryWithSeparator(const QString& executablePath) {
    const qsizetype cut = executablePath.lastIndexOf(kPathSeparator);
    return cut < 0 ? QString() : executablePath.left(cut + 1);
}

QString JoinLayoutPath(const QString& directory, const QString& relativeWithBackslashes) {
    QString relative = relativeWithBackslashes;
    relative.replace(u'\\', kPathSeparator);
    while (relative.startsWith(kPathSeparator) && directory.endsWith(kPathSeparator))
        relative.remove(0, 1);
    return directory + relative;
}

bool FileExists(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace os
