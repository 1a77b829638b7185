#include "tunnel/HostsRestore.h"

#include <QFile>
#include <QSaveFile>

#include "tunnel/TunnelSettings.h"

void RestoreHosts() {
    QString directory = ReadTunnelSettings().hostsDirectory;
    if (!directory.endsWith(u'/')) directory += u'/';
    const QString hostsPath = directory + QStringLiteral("hosts");
    const QString backupPath = directory + QStringLiteral("hostslkbk");

    QFile backup(backupPath);
    if (!backup.open(QIODevice::ReadOnly)) return;
    // The copy is written to a temporary file beside hosts and renamed over it, so a crash
    // leaves either the old hosts file or the restored one. A hosts file we may not write is
    // left alone, and so is the backup, for a later attempt.
    QSaveFile hosts(hostsPath);
    if (!hosts.open(QIODevice::WriteOnly)) return;
    const QByteArray content = backup.readAll();
    if (backup.error() != QFileDevice::NoError || hosts.write(content) != content.size()) {
        hosts.cancelWriting();
        return;
    }
    backup.close();
    if (!hosts.commit()) return;
    QFile::remove(backupPath);
}
