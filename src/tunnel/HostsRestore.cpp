#include "tunnel/HostsRestore.h"

#include <QFile>

#include "os/ReplaceFile.h"
#include "tunnel/TunnelSettings.h"

void RestoreHosts() {
    QString directory = ReadTunnelSettings().hostsDirectory;
    if (!directory.endsWith(u'/')) directory += u'/';
    const QString hostsPath = directory + QStringLiteral("hosts");
    const QString backupPath = directory + QStringLiteral("hostslkbk");

    QFile backup(backupPath);
    if (!backup.open(QIODevice::ReadOnly)) return;
    const QByteArray content = backup.readAll();
    if (backup.error() != QFileDevice::NoError) return;
    backup.close();
    // Replaced whole, so a crash leaves either the old hosts file or the restored one; written
    // in place where hosts is a mount point (a container's bind-mounted /etc/hosts). A hosts
    // file we may not write is left alone, and so is the backup, for a later attempt.
    if (!os::ReplaceFile(hostsPath, content)) return;
    QFile::remove(backupPath);
}
