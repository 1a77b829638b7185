/*
 * Tests RestoreHosts, which puts the backup hostslkbk in the HostsDir directory back as hosts and
 * then removes the backup. Without a backup nothing is touched; when hosts cannot be written both
 * files stay as they were; a hosts file that is a mount point is written in place; and a leftover
 * temporary file from an interrupted restore is removed. The two tests that mount files need the
 * network sandbox and its own mount namespace.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TunnelTestSupport.h"
#include "fakes/NetSandbox.h"
#include "fakes/TestEnvironment.h"
#include "os/FileMode.h"
#include "tunnel/HostsRestore.h"

namespace {

// The two contents differ so each test can tell which one ended up in hosts.
const QByteArray kCurrentHosts = "127.0.0.1 localhost\n192.0.2.9 game.example\n";
const QByteArray kSavedHosts = "127.0.0.1 localhost\n";

class HostsRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Etc()));
        // Points RestoreHosts at the fixture's etc directory instead of the system one.
        SetTunnelSetting("HostsDir", Etc());
        WriteEtc("hosts", kCurrentHosts);
        // Owner read-write, read for group and others: the same 0644 the restored file is expected
        // to have.
        QFile::setPermissions(EtcFile("hosts"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther);
    }

    QString Etc() const { return dir_.FilePath("etc"); }
    QString EtcFile(const QString& name) const { return Etc() + '/' + name; }
    void WriteEtc(const QString& name, const QByteArray& bytes) const {
        QFile file(EtcFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadEtc(const QString& name) const {
        QFile file(EtcFile(name));
        // A marker unlike any real content, so a missing file cannot pass for an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList EtcEntries() const { return QDir(Etc()).entryList(QDir::Files, QDir::Name); }

    TempProgramDir dir_;
};

}  // namespace

TEST_F(HostsRestoreTest, WithoutABackupTheHostsFileIsLeftAlone) {
    const QDateTime modified = QFileInfo(EtcFile("hosts")).lastModified();
    RestoreHosts();
    EXPECT_EQ(ReadEtc("hosts"), kCurrentHosts);
    // An unchanged modification time shows hosts was not even rewritten with the same bytes.
    EXPECT_EQ(QFileInfo(EtcFile("hosts")).lastModified(), modified);
    EXPECT_EQ(EtcEntries(), QStringList{"hosts"});
}

TEST_F(HostsRestoreTest, TheBackupReplacesHostsAndIsRemoved) {
    WriteEtc("hostslkbk", kSavedHosts);
    RestoreHosts();
    EXPECT_EQ(ReadEtc("hosts"), kSavedHosts);
    EXPECT_EQ(os::FileModeBits(EtcFile("hosts")), 0644);
    EXPECT_EQ(EtcEntries(), QStringList{"hosts"});
}

TEST_F(HostsRestoreTest, AnEmptyBackupEmptiesHosts) {
    WriteEtc("hostslkbk", {});
    RestoreHosts();
    EXPECT_EQ(ReadEtc("hosts"), QByteArray());
    EXPECT_EQ(EtcEntries(), QStringList{"hosts"});
}

TEST_F(HostsRestoreTest, AHostsFileThatCannotBeWrittenKeepsBothFiles) {
    // Root may write any file: only a read-only mount stops it. The test's own mount namespace
    // lets it mount the hosts file read-only over itself.
    REQUIRE_NET_SANDBOX();
    WriteEtc("hostslkbk", kSavedHosts);
    // A bind mount's read-only flag can only be set by remounting it, hence two mount calls.
    ASSERT_EQ(RunProgram("mount", {"--bind", EtcFile("hosts"), EtcFile("hosts")}), 0);
    ASSERT_EQ(RunProgram("mount", {"-o", "remount,bind,ro", EtcFile("hosts")}), 0);
    RestoreHosts();
    EXPECT_EQ(ReadEtc("hosts"), kCurrentHosts);
    EXPECT_EQ(ReadEtc("hostslkbk"), kSavedHosts);
    EXPECT_EQ(EtcEntries(), (QStringList{"hosts", "hostslkbk"}));
    // Undoes the read-only mount before the fixture ends.
    EXPECT_EQ(RunProgram("umount", {EtcFile("hosts")}), 0);
}

// In a container /etc/hosts is a file mounted over the image's: it cannot be renamed over
// (EBUSY), only written. The test's own mount namespace lets it mount a file over hosts.
TEST_F(HostsRestoreTest, AMountedHostsFileIsRestoredInPlace) {
    REQUIRE_NET_SANDBOX();
    WriteEtc("hostslkbk", kSavedHosts);
    const QString outside = dir_.FilePath("container-hosts");
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kCurrentHosts);
    }
    ASSERT_EQ(RunProgram("mount", {"--bind", outside, EtcFile("hosts")}), 0);
    RestoreHosts();
    const QByteArray hosts = ReadEtc("hosts");
    // Hidden entries are listed too, so a leftover dot-named temporary file would show.
    const QStringList entries = QDir(Etc()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // hosts and the listing are read before unmounting, since afterwards etc/hosts is the file
    // that lay underneath the mount.
    EXPECT_EQ(RunProgram("umount", {EtcFile("hosts")}), 0);
    EXPECT_EQ(hosts, kSavedHosts);
    EXPECT_EQ(entries, QStringList{"hosts"}) << "the backup is removed, no temporary file stays";
    QFile container(outside);
    ASSERT_TRUE(container.open(QIODevice::ReadOnly));
    // The bind source holds the restored text, so the write went through the mount rather than
    // replacing the directory entry.
    EXPECT_EQ(container.readAll(), kSavedHosts);
}

TEST_F(HostsRestoreTest, ATemporaryFileLeftByAKilledRestoreIsRemoved) {
    WriteEtc("hostslkbk", kSavedHosts);
    // A file named like a restore's temporary file; it must be gone afterwards.
    WriteEtc(".hosts.larkway-Ab3dE9", "half");
    RestoreHosts();
    EXPECT_EQ(ReadEtc("hosts"), kSavedHosts);
    EXPECT_EQ(QDir(Etc()).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{"hosts"});
}
