// Replacing files whole: modes, private files, and the temporary files of writers that died.

#include "os/ReplaceFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "os/FileMode.h"
#include "os/KeyStore.h"
#include "os/PrivateFile.h"

namespace {

// Each test gets a fresh fixture, so its own empty temporary directory; the helpers below address
// files by bare name inside it.
class ReplaceFileTest : public ::testing::Test {
protected:
    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    QByteArray Read(const QString& name) const {
        QFile file(FilePath(name));
        // A file that cannot be opened reads as "<missing>", so a missing file fails a comparison
        // instead of passing for an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile file(FilePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList Entries() const {
        // Hidden entries are listed too, so dot-prefixed temporary files left behind show up;
        // sorting by name makes the list comparable with a sorted QStringList.
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir dir_;
};

TEST_F(ReplaceFileTest, ANewFileIsCreatedAndAnOldOneKeepsItsMode) {
    ASSERT_TRUE(os::ReplaceFile(FilePath("seti.dat"), "first"));
    EXPECT_EQ(Read("seti.dat"), "first");
    // Mode 0644 is set by hand here, so the next replacement must carry these bits over rather
    // than apply a default of its own.
    ASSERT_TRUE(QFile::setPermissions(FilePath("seti.dat"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(os::ReplaceFile(FilePath("seti.dat"), "second"));
    EXPECT_EQ(Read("seti.dat"), "second");
    EXPECT_EQ(os::FileModeBits(FilePath("seti.dat")), 0644);
    // An empty content is still a successful write that leaves an empty file, not a removed one.
    EXPECT_TRUE(os::ReplaceFile(FilePath("seti.dat"), ""));
    EXPECT_EQ(Read("seti.dat"), "");
    // Only the target remains, so each successful replace leaves no temporary file in the
    // directory.
    EXPECT_EQ(Entries(), QStringList{"seti.dat"});
}

TEST_F(ReplaceFileTest, APrivateFileIsOwnerOnlyAndReplacesALinkInsteadOfWritingThroughIt) {
    Write("elsewhere", "keep");
    // "account" starts as a symbolic link to "elsewhere"; a write that followed the link would
    // change "elsewhere" instead.
    ASSERT_TRUE(QFile::link(FilePath("elsewhere"), FilePath("account")));
    ASSERT_TRUE(os::WritePrivateFile(FilePath("account"), "secret"));
    EXPECT_EQ(Read("elsewhere"), "keep");
    EXPECT_EQ(Read("account"), "secret");
    EXPECT_FALSE(QFileInfo(FilePath("account")).isSymLink());
    // Owner read and write only, whatever the mode of the former link target was.
    EXPECT_EQ(os::FileModeBits(FilePath("account")), 0600);
}

TEST_F(ReplaceFileTest, AFolderThatIsNotThereFailsTheWrite) {
    // Both a path in a missing directory and an empty path return false rather than creating
    // anything.
    EXPECT_FALSE(os::ReplaceFile(FilePath("missing/seti.dat"), "x"));
    EXPECT_FALSE(os::ReplaceFile(QString(), "x"));
}

// Temporary files of writers that were killed are ours to remove; anything else stays: a
// temporary file a live writer holds, one of another user, and files that only look alike.
TEST_F(ReplaceFileTest, StaleTemporaryFilesOfOursAreRemovedByTheNextWrite) {
    // Both names have the temporary-file shape of "user.dat": a leading dot, the target name,
    // ".larkway-" and a six-character tail. The second name shows that an all-digit tail counts
    // too.
    const QStringList stale = {".user.dat.larkway-Ab3dE9", ".user.dat.larkway-000000"};
    for (const QString& name : stale) Write(name, "half");
    // Each name differs from the stale shape in one way: no leading dot, a seven-character tail,
    // another target name, or a file whose lock is held below.
    const QStringList unrelated = {"user.dat.backup", ".user.dat.larkway-toolong1",
                                   ".seti.dat.larkway-Ab3dE9", ".user.dat.larkway-Held01"};
    for (const QString& name : unrelated) Write(name, "other");
    // A writer at work holds its lock.
    const int held = ::open(QFile::encodeName(FilePath(".user.dat.larkway-Held01")).constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The exclusive lock stays held on this descriptor while ReplaceFile runs, standing for a
    // writer that is still alive.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    QStringList kept = unrelated;
    // Only root can give a file to another owner, so the other-user case is added to the kept list
    // only when running as root.
    if (::geteuid() == 0) {
        Write(".user.dat.larkway-Other1", "other");
        ASSERT_EQ(::chown(QFile::encodeName(FilePath(".user.dat.larkway-Other1")).constData(),
                          65534, 65534),
                  0);
        kept << ".user.dat.larkway-Other1";
    }

    // The lock is released only after this write, so the held file must survive the cleanup.
    ASSERT_TRUE(os::ReplaceFile(FilePath("user.dat"), "whole"));
    ::close(held);

    EXPECT_EQ(Read("user.dat"), "whole");
    // Expected: every file that must be kept plus the new target, sorted to match the order
    // Entries uses.
    kept << "user.dat";
    kept.sort();
    EXPECT_EQ(Entries(), kept);
}

// A writer killed part way leaves its temporary file; the next write of the same file takes
// it away, so killed writers never pile up copies (of an enciphered account, say).
TEST_F(ReplaceFileTest, InterruptedWritesLeaveNothingBehindAfterTheNextWrite) {
    const QString account = FilePath("account");
    // 8 << 20 is 8388608 bytes, large enough that a write takes long enough to be caught while its
    // temporary file exists.
    const QByteArray large(8 << 20, 'k');
    constexpr int kKills = 12;
    int interrupted = 0;
    for (int round = 0; round < kKills; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child rewrites the file in an endless loop until it is killed, so it never
            // returns into the test code.
            for (;;) os::WritePrivateFile(account, large);
        }
        // Kill it while a temporary file of its write is there.
        const auto leftovers = [&] {
            QStringList entries = Entries();
            entries.removeAll(QStringLiteral("account"));
            return entries;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Names present before this child started, so a file left in an earlier round does not
        // count as a new leftover.
        const QStringList before = leftovers();
        const auto newLeftover = [&] {
            for (const QString& name : leftovers())
                if (!before.contains(name)) return true;
            return false;
        };
        // Polls every 200 microseconds, for at most 20 seconds, until a new temporary file
        // appears; the kill follows at once.
        while (!newLeftover() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // A round counts as interrupted when any file besides the target remains after the kill.
        if (!leftovers().isEmpty()) ++interrupted;
    }
    EXPECT_GT(interrupted, 0) << "no write was caught part way";

    ASSERT_TRUE(os::WritePrivateFile(account, "whole"));
    // One completed write removes every temporary file the killed children left.
    EXPECT_EQ(Entries(), QStringList{"account"});
    EXPECT_EQ(Read("account"), "whole");
}

TEST_F(ReplaceFileTest, TheKeyStoreRemovesWhatKilledWritersLeft) {
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // KeyStore places its file under XDG_CONFIG_HOME, here pointed at the test directory; the old
    // value is saved so it can be put back.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    const os::KeyStore store(QStringLiteral("account"));
    // The store's directory must exist before a stale file can be planted in it.
    ASSERT_TRUE(os::MakePrivateDirectory(QFileInfo(store.Path()).path()));
    // The stale name has the temporary-file shape for the store file "account".
    const QString stale = QFileInfo(store.Path()).path() + "/.account.larkway-Ab3dE9";
    {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const bool written = store.Write({{"lkgm1", {os::KeyValueType::Binary, "\x01\x02"}}});
    // The path depends on XDG_CONFIG_HOME, so it is read before the variable is restored.
    const QString path = store.Path();
    // Restored before the checks, which do not end the test early.
    qputenv("XDG_CONFIG_HOME", previous);
    EXPECT_TRUE(written);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(os::FileModeBits(path), 0600);
}

}  // namespace
