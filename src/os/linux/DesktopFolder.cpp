/*
 * Finds the desktop folder of the person at the keyboard, even when the program runs as root
 * through sudo or pkexec, and gives files made there back to that person. UserDesktopFolder takes
 * the invoking user's home and name from the password database and records their ids. It then asks
 * xdg-user-dir for the desktop, through runuser when it has a user name, and falls back to
 * HOME/Desktop. GiveToFolderOwner uses the recorded ids.
 */
#include "os/DesktopFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace os {
namespace {

// The user who ran sudo or pkexec, when we are root because of it.
std::optional<uid_t> InvokingUid() {
    // Only a root process looks at the variables. PKEXEC_UID is tried before SUDO_UID, and a value
    // that is not a number or is 0 is skipped.
    if (geteuid() != 0) return std::nullopt;
    for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
        bool ok = false;
        const uint uid = qEnvironmentVariable(name).toUInt(&ok);
        if (ok && uid != 0) return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

QString AskXdgUserDir(const QString& userName) {
    QProcess process;
    QStringList arguments{"DESKTOP"};
    QString program = QStringLiteral("xdg-user-dir");
    if (!userName.isEmpty()) {
        // The user's own settings are read by a shell script: run it as that user, not as root.
        arguments = QStringList{"-u", userName, "--", program, "DESKTOP"};
        program = QStringLiteral("runuser");
    }
    process.start(program, arguments);
    // Waits five seconds at most. A timeout or a non-zero exit gives an empty path, which the
    // caller treats as no answer.
    if (!process.waitForFinished(5000) || process.exitCode() != 0) {
        process.kill();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

}  // namespace

std::optional<DesktopFolder> UserDesktopFolder() {
    DesktopFolder folder;
    QString home = QDir::homePath();
    QString userName;
    if (const std::optional<uid_t> uid = InvokingUid()) {
        const passwd* entry = getpwuid(*uid);
        // A user without a password entry, home or name gets no folder rather than root's.
        if (!entry || !entry->pw_dir || !entry->pw_name) return std::nullopt;
        home = QString::fromLocal8Bit(entry->pw_dir);
        userName = QString::fromLocal8Bit(entry->pw_name);
        folder.ownerUid = static_cast<int>(entry->pw_uid);
        folder.ownerGid = static_cast<int>(entry->pw_gid);
    }
    QString path = AskXdgUserDir(userName);
    // An answer equal to the home folder counts as no answer, so the desktop becomes HOME/Desktop,
    // which must exist as a folder.
    if (path.isEmpty() || QDir(path) == QDir(home)) path = home + QStringLiteral("/Desktop");
    if (!QFileInfo(path).isDir()) return std::nullopt;
    folder.path = QDir::cleanPath(path);
    return folder;
}

bool GiveToFolderOwner(const QString& filePath, const DesktopFolder& folder) {
    // A negative owner means no change of owner is wanted, which counts as success. lchown changes
    // a symbolic link itself, not its target.
    if (folder.ownerUid < 0) return true;
    return lchown(QFile::encodeName(filePath).constData(), static_cast<uid_t>(folder.ownerUid),
                  static_cast<gid_t>(folder.ownerGid)) == 0;
}

}  // namespace os
