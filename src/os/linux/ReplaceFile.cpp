#include "os/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "os/linux/WriteAll.h"

namespace os {

namespace {

constexpr QByteArrayView kTemporaryMarker = ".larkway-";
constexpr int kRandomLength = 6;
constexpr int kCreateAttempts = 16;

struct Target {
    QByteArray directory;  // "." for a bare name
    QByteArray name;
};

Target SplitPath(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return {".", path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

QByteArray TemporaryPrefix(const Target& target) {
    return '.' + target.name + kTemporaryMarker.toByteArray();
}

QByteArray RandomSuffix() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(kRandomLength, Qt::Uninitialized);
    for (char& c : suffix) c = kAlphabet[QRandomGenerator::system()->bounded(62)];
    return suffix;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// A writer holds a lock on its temporary file until it has renamed or removed it, and the
// lock goes with the writer's process. So a temporary file of ours whose lock can be taken
// was left by a writer that was killed.
void RemoveStaleTemporaries(const Target& target) {
    DIR* directory = ::opendir(target.directory.constData());
    if (!directory) return;
    const int directoryFd = ::dirfd(directory);
    const QByteArray prefix = TemporaryPrefix(target);
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArrayView name(entry->d_name);
        if (name.size() != prefix.size() + kRandomLength || !name.startsWith(prefix)) continue;
        Descriptor fd(::openat(directoryFd, entry->d_name,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held;
        if (fd.Get() < 0 || ::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            held.st_uid != ::geteuid())
            continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer is at work
        struct stat named;
        if (::fstatat(directoryFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(directoryFd, entry->d_name, 0);
    }
    ::closedir(directory);
}

// Creates and locks a new temporary file beside the target. -1 with errno set when the
// folder does not let us create it.
int CreateTemporary(const Target& target, mode_t mode, QByteArray* path) {
    const QByteArray prefix = target.directory + '/' + TemporaryPrefix(target);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        *path = prefix + RandomSuffix();
        const int fd =
            ::open(path->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Another writer's clean-up may have taken it between its creation and the lock.
        struct stat created;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &created) == 0 && created.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// The folder refuses a new file: a file there may still be writable.
bool CreationImpossible(int error) { return error == EACCES || error == EPERM || error == EROFS; }
// The name cannot be replaced: it is a mount point (EBUSY, EXDEV) or the folder refuses.
bool RenameImpossible(int error) {
    return error == EBUSY || error == EXDEV || error == EACCES || error == EPERM || error == EROFS;
}

bool Finish(int fd, QByteArrayView bytes, const ReplaceOptions& options) {
    return detail::WriteAll(fd, bytes) && (!options.syncToDisk || ::fdatasync(fd) == 0);
}

bool WriteInPlace(const QByteArray& path, QByteArrayView bytes, const ReplaceOptions& options) {
    // Never created here: when the rename is impossible, neither is a new name.
    Descriptor fd(::open(path.constData(),
                         O_WRONLY | O_CLOEXEC | (options.privateFile ? O_NOFOLLOW : 0)));
    struct stat file;
    if (fd.Get() < 0 || ::fstat(fd.Get(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
    if (options.privateFile &&
        (file.st_uid != ::geteuid() || ::fchmod(fd.Get(), S_IRUSR | S_IWUSR) != 0))
        return false;
    return ::ftruncate(fd.Get(), 0) == 0 && Finish(fd.Get(), bytes, options) && fd.Close();
}

}  // namespace

bool ReplaceFile(const QString& path, QByteArrayView bytes, ReplaceOptions options) {
    const QByteArray targetPath = QFile::encodeName(path);
    if (targetPath.isEmpty() || targetPath.endsWith('/')) return false;
    const Target target = SplitPath(targetPath);
    RemoveStaleTemporaries(target);

    struct stat existing;
    const bool keepMode = !options.privateFile && ::stat(targetPath.constData(), &existing) == 0 &&
                          S_ISREG(existing.st_mode);
    const mode_t createMode = options.privateFile ? (S_IRUSR | S_IWUSR) : 0666;

    QByteArray temporaryPath;
    Descriptor fd(CreateTemporary(target, createMode, &temporaryPath));
    if (fd.Get() < 0) {
        if (!CreationImpossible(errno)) return false;
        return WriteInPlace(targetPath, bytes, options);
    }
    bool written = true;
    if (keepMode) {
        // Root replacing a user's file leaves it the user's (where the file system lets it).
        if (::geteuid() == 0 && (existing.st_uid != 0 || existing.st_gid != 0))
            (void)!::fchown(fd.Get(), existing.st_uid, existing.st_gid);
        written = ::fchmod(fd.Get(), existing.st_mode & 07777) == 0;
    } else if (options.privateFile) {
        written = ::fchmod(fd.Get(), S_IRUSR | S_IWUSR) == 0;  // whatever the umask
    }
    written = written && Finish(fd.Get(), bytes, options);
    // The lock is held until the new content has its name.
    if (written && ::rename(temporaryPath.constData(), targetPath.constData()) == 0)
        return fd.Close();
    const int renameError = errno;
    ::unlink(temporaryPath.constData());
    fd.Close();
    if (!written || !RenameImpossible(renameError)) return false;
    return WriteInPlace(targetPath, bytes, options);
}

}  // namespace os
