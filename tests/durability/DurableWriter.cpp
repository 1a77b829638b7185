// Rewrites one of the program's files over and over, its content alternating between two
// versions, until it is killed. Used by kill-loop.sh, which kills it at random moments and
// checks that the file always holds one version or the other, whole.
//
//   durable_writer KIND DIRECTORY
//
// KIND: setting_ini, seti_dat, user_dat, account_store or hosts_restore (or in_place_control,
// a writer that tears its file, for the loop's own test). DIRECTORY becomes the
// program directory, the current directory and the configuration home. The first two writes
// leave copies of the two versions in DIRECTORY/expected.0 and expected.1, then the file
// DIRECTORY/ready appears; from then on the writes go on without end.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

#include "core/NodeTable.h"
#include "core/ProgramPaths.h"
#include "core/Settings.h"
#include "service/AccountStore.h"
#include "tunnel/HostsRestore.h"
#include "tunnel/UserFile.h"

namespace {

struct Subject {
    QString file;                      // the file that must never be torn
    std::function<void(int)> write;    // writes version 0 or 1
};

bool SaveWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString Repeated(QStringView text, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

Subject SettingIni(const QString& dir) {
    // Many other lines, so that a write takes long enough to be caught half done.
    if (!QFile::exists(dir + QStringLiteral("setting.ini"))) {
        QByteArray base = "[Information]\r\nversion=1.0.3\r\n";
        for (int i = 0; i < 2000; ++i) base += "[login_win" + QByteArray::number(i) + "]\r\nbackground=skin\\login.bmp\r\n";
        SaveWhole(dir + QStringLiteral("setting.ini"), base);
    }
    return {dir + QStringLiteral("setting.ini"), [](int version) {
                WriteSetting(u"Information", u"ipver", Repeated(version ? QStringView(u"新") : QStringView(u"old"), 300));
            }};
}

Subject SetiDat(const QString& dir) {
    return {NodeTable::CachePath(), [](int version) {
                QString list;
                for (int i = 0; i < kMaxNodes; ++i)
                    list += QStringLiteral("%1节点%2-10.%3.%4.1-1-label-1,2,3-x-%5:")
                                .arg(version ? u"新" : u"旧").arg(i).arg(version).arg(i).arg(i + version);
                NodeTable& table = NodeTable::Instance();
                const int count = table.LoadNodeList(list);
                table.WriteNodeCache(false, count);
            }};
}

Subject UserDat(const QString& dir) {
    return {dir + QStringLiteral("user.dat"), [](int version) {
                const QString game = Repeated(version ? QStringView(u"新游戏") : QStringView(u"old game "), 30);
                QStringList items;
                for (int i = 0; i < 6; ++i) items << game + QString::number(i);
                WriteUserFile(game, items, version ? QStringView(u"10.0.0.2") : QStringView(u"10.0.0.1"), Repeated(u"节点", 40));
            }};
}

Subject AccountStoreFile(const QString& dir) {
    return {dir + QStringLiteral("larkway/account"), [](int version) {
                AccountStore::Save(version ? "new-user" : "old-user-name",
                                   version ? "new password 2" : "old password 1");
            }};
}

Subject HostsRestoreFile(const QString& dir) {
    QDir().mkpath(dir + QStringLiteral("etc"));
    SaveWhole(dir + QStringLiteral("setting.ini"),
              "[Tunnel]\nHostsDir=" + (dir + QStringLiteral("etc")).toUtf8() + "\n");
    return {dir + QStringLiteral("etc/hosts"), [dir](int version) {
                // A large hosts file, so that a restore takes long enough to be caught half done.
                QByteArray hosts = "127.0.0.1 localhost\n";
                for (int i = 0; i < 4000; ++i)
                    hosts += "10." + QByteArray::number(version) + "." + QByteArray::number(i % 250) +
                             ".1 host" + QByteArray::number(i) + ".example\n";
                SaveWhole(dir + QStringLiteral("etc/hostslkbk"), hosts);
                RestoreHosts();
            }};
}

// Not a file of the program: written in place, in pieces, to show that the loop catches a
// torn file.
Subject InPlaceControl(const QString& dir) {
    return {dir + QStringLiteral("control.dat"), [dir](int version) {
                QFile file(dir + QStringLiteral("control.dat"));
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
                const QByteArray piece(4096, version ? 'n' : 'o');
                for (int i = 0; i < 16; ++i) {
                    file.write(piece);
                    file.flush();
                }
            }};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s KIND DIRECTORY\n", argv[0]);
        return 2;
    }
    const QString kind = QString::fromLocal8Bit(argv[1]);
    QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + u'/';
    QDir::setCurrent(dir);
    SetProgramDirectory(dir);
    qputenv("XDG_CONFIG_HOME", dir.chopped(1).toLocal8Bit());

    Subject subject;
    if (kind == u"setting_ini") subject = SettingIni(dir);
    else if (kind == u"seti_dat") subject = SetiDat(dir);
    else if (kind == u"user_dat") subject = UserDat(dir);
    else if (kind == u"account_store") subject = AccountStoreFile(dir);
    else if (kind == u"hosts_restore") subject = HostsRestoreFile(dir);
    else if (kind == u"in_place_control") subject = InPlaceControl(dir);
    else {
        std::fprintf(stderr, "unknown kind %s\n", argv[1]);
        return 2;
    }

    for (int version : {0, 1}) {
        subject.write(version);
        QFile file(subject.file);
        if (!file.open(QIODevice::ReadOnly) ||
            !SaveWhole(dir + QStringLiteral("expected.%1").arg(version), file.readAll())) {
            std::fprintf(stderr, "%s was not written\n", qPrintable(subject.file));
            return 1;
        }
    }
    SaveWhole(dir + QStringLiteral("ready"), "");
    for (int version = 0;; version ^= 1) subject.write(version);
}
