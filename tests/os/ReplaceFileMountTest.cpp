// Files that cannot be renamed over but can be written: a file that is a mount point (as a
// container's /etc/hosts is) and a read-only folder holding a writable file. The mounts are
// made in the test process's own mount namespace (set up with its network namespace) and
// taken down by each test.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "fakes/NetSandbox.h"
#include "os/FileMode.h"
#include "os/PrivateFile.h"
#include "os/ReplaceFile.h"

namespace {

class ReplaceFileMountTest : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_NET_SANDBOX(); }
    void TearDown() override {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
            EXPECT_EQ(::umount2(it->constData(), 0), 0) << it->constData();
    }

    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    QByteArray Read(const QString& name) const {
        QFile file(FilePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile file(FilePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList Entries(const QString& folder) const {
        return QDir(FilePath(folder))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // Binds `from` onto `onto`, read-only or writable.
    bool Bind(const QString& from, const QString& onto, bool readOnly) {
        const QByteArray source = QFile::encodeName(FilePath(from));
        const QByteArray target = QFile::encodeName(FilePath(onto));
        if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        mounts_.push_back(target);
        const unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, target.constData(), nullptr, flags, nullptr) == 0;
    }
    // A folder that refuses new files, even to root, with one writable file in it.
    void MakeReadOnlyFolderWithWritableFile(const QString& folder, const QString& file) {
        ASSERT_TRUE(QDir(dir_.path()).mkdir(folder));
        Write(folder + '/' + file, "old");
        ASSERT_TRUE(Bind(folder, folder, true));
        ASSERT_TRUE(Bind(folder + '/' + file, folder + '/' + file, false));
        ASSERT_FALSE(QFile(FilePath(folder + "/probe")).open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir_;
    std::vector<QByteArray> mounts_;
};

TEST_F(ReplaceFileMountTest, AFileThatIsAMountPointIsWrittenInPlace) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("etc"));
    Write("etc/hosts", "old");
    Write("outside", "old");
    ASSERT_TRUE(Bind("outside", "etc/hosts", false));

    ASSERT_TRUE(os::ReplaceFile(FilePath("etc/hosts"), "restored"));
    EXPECT_EQ(Read("etc/hosts"), "restored");
    EXPECT_EQ(Read("outside"), "restored");
    EXPECT_EQ(Entries("etc"), QStringList{"hosts"});
}

TEST_F(ReplaceFileMountTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    MakeReadOnlyFolderWithWritableFile("program", "seti.dat");
    ASSERT_TRUE(os::ReplaceFile(FilePath("program/seti.dat"), "new"));
    EXPECT_EQ(Read("program/seti.dat"), "new");
    EXPECT_EQ(Entries("program"), QStringList{"seti.dat"});
    // A file that is not there cannot be made there.
    EXPECT_FALSE(os::ReplaceFile(FilePath("program/user.dat"), "new"));
}

TEST_F(ReplaceFileMountTest, APrivateFileWrittenInPlaceBecomesOwnerOnly) {
    MakeReadOnlyFolderWithWritableFile("config", "account");
    ASSERT_TRUE(QFile::setPermissions(FilePath("config/account"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadOther));
    ASSERT_TRUE(os::WritePrivateFile(FilePath("config/account"), "secret"));
    EXPECT_EQ(Read("config/account"), "secret");
    EXPECT_EQ(os::FileModeBits(FilePath("config/account")), 0600);
}

TEST_F(ReplaceFileMountTest, AReadOnlyFileIsNotWritten) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("etc"));
    Write("etc/hosts", "old");
    ASSERT_TRUE(Bind("etc/hosts", "etc/hosts", true));
    EXPECT_FALSE(os::ReplaceFile(FilePath("etc/hosts"), "new"));
    EXPECT_EQ(Read("etc/hosts"), "old");
    EXPECT_EQ(Entries("etc"), QStringList{"hosts"});
}

}  // namespace
