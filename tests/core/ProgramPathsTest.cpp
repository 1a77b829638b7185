/*
 * Tests where the client keeps user data relative to its program directory.
 * PrepareUserDataDirectory is checked seeding a private 0700 directory under XDG_DATA_HOME with
 * the installed setting.ini, seti.dat and user.dat while leaving a read-only program directory
 * untouched, keeping the user's changes on later starts, skipping files that are not installed,
 * and failing while the installed settings stay readable. Further tests pin down how
 * DefaultUserDataDirectory, UserDataDirectory, UserDataFile and ProgramFile resolve paths. The
 * path functions hold process-wide state, so each test puts back the directories, environment
 * variables and permissions it changes.
 */
#include "core/ProgramPaths.h"

#include <gtest/gtest.h>
#include <sys/capability.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/NodeTable.h"
#include "core/Settings.h"
#include "os/FileMode.h"

namespace {

// Installed settings with a UTF-8 byte order mark and CRLF line ends, so the byte-for-byte copy
// check would catch any re-encoding or line-ending change.
const QByteArray kInstalledSettings =
    "\xEF\xBB\xBF[Information]\r\nversion=1.0.0\r\nipver=\r\n\r\n[Service]\r\nWebHost=installed."
    "example\r\n\r\n[login_win]\r\nbackground=image\\login_face.png\r\n";
const QByteArray kInstalledCache = "shipped node cache";
const QByteArray kInstalledUserFile = "shipped user file";

// A failed ASSERT here returns from Save only; the failure is recorded, but the calling test keeps
// running.
void Save(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// An unreadable or missing file loads as an empty array, so a comparison against expected content
// fails instead of erroring.
QByteArray Load(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything under a directory: name, mode, size, modification time and content digest.
QStringList Snapshot(const QString& directory) {
    // Each entry folds mode, size, modification time and a SHA-256 of the content into one string,
    // so even a rewrite with identical bytes shows up as a different modification time.
    QStringList entries;
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(info.filePath())
                       .arg(os::FileModeBits(info.filePath()), 0, 8)
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch())
                       .arg(QString::fromLatin1(
                           QCryptographicHash::hash(Load(info.filePath()), QCryptographicHash::Sha256)
                               .toHex()));
    }
    // QDirIterator gives no fixed order; sorting lets two snapshots be compared as lists. The root
    // directory itself is not listed, only what is below it.
    entries.sort();
    return entries;
}

// The program directory as an installed package leaves it: mode 0555, and for a test run as
// root the override of file permissions taken away while it lives, so a write there fails as
// it does for an ordinary user.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const QString& path) : path_(path) {
        // chmod_ records whether the 0555 mode took effect; the test asserts it through Made
        // before relying on it.
        chmod_ = QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // For a non-root run without the capability this changes nothing and returns false, so the
        // destructor has nothing to put back.
        dacOverrideDropped_ = SetDacOverride(CAP_CLEAR);
    }
    // The write bit comes back so that QTemporaryDir can delete the directory's contents when the
    // fixture is destroyed.
    ~ReadOnlyDirectory() {
        if (dacOverrideDropped_) SetDacOverride(CAP_SET);
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                         QFile::ExeOther);
    }
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;
    // Whether a file can be made there now.
    bool Writable() const {
        // Opening for writing creates the probe file; it is removed on success so it never appears
        // in a later Snapshot.
        QFile probe(path_ + QStringLiteral("/.write-probe"));
        if (!probe.open(QIODevice::WriteOnly)) return false;
        probe.remove();
        return true;
    }
    bool Made() const { return chmod_; }

private:
    // Sets or clears the effective CAP_DAC_OVERRIDE; false when it was not effective before.
    static bool SetDacOverride(cap_flag_value_t value) {
        cap_t caps = cap_get_proc();
        if (!caps) return false;
        cap_flag_value_t now = CAP_CLEAR;
        cap_get_flag(caps, CAP_DAC_OVERRIDE, CAP_EFFECTIVE, &now);
        const cap_value_t which[] = {CAP_DAC_OVERRIDE};
        // changed is true only when the flag differed and both the set and the apply succeeded.
        // For example, asking to clear an override that is already clear returns false, and the
        // destructor then does not set it.
        const bool changed = now != value && cap_set_flag(caps, CAP_EFFECTIVE, 1, which, value) == 0 &&
                             cap_set_proc(caps) == 0;
        // The capability state from cap_get_proc is freed on every path after the check for null.
        cap_free(caps);
        return changed;
    }

    QString path_;
    bool chmod_ = false;
    bool dacOverrideDropped_ = false;
};

// Sets an environment variable (or unsets it, for a null value) while it lives.
class EnvironmentVariable {
public:
    // wasSet_ keeps an unset variable apart from one set to an empty value, so the destructor can
    // put back either.
    EnvironmentVariable(const char* name, const QByteArray& value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
        // A null QByteArray unsets the variable, while an empty but non-null one sets it to empty;
        // the XDG cases below use both.
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    ~EnvironmentVariable() {
        if (wasSet_) qputenv(name_, before_);
        else qunsetenv(name_);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    bool wasSet_;
    QByteArray before_;
};

// An installed program directory and an empty home; the user data directory is found from
// XDG_DATA_HOME (inside the home) the way the client finds it.
class UserDataDirectoryTest : public ::testing::Test {
protected:
    // dataHome_ has already pointed XDG_DATA_HOME into the temporary home during member
    // initialisation, so InitUserDataDirectory finds the user directory there. The node table is
    // reset so a cache loaded by an earlier test does not carry over.
    void SetUp() override {
        ASSERT_TRUE(program_.isValid() && home_.isValid());
        Save(ProgramDir() + "setting.ini", kInstalledSettings);
        Save(ProgramDir() + "seti.dat", kInstalledCache);
        Save(ProgramDir() + "user.dat", kInstalledUserFile);
        Save(ProgramDir() + "glist.dat", "games");
        Save(ProgramDir() + "rlist.dat", "routes");
        Save(ProgramDir() + "image/login_face.png", "face");
        SetProgramDirectory(ProgramDir());
        InitUserDataDirectory();
        NodeTable::Instance().Reset();
    }
    void TearDown() override {
        // Clearing the user directory first makes it follow the program directory again before
        // that is restored.
        SetUserDataDirectory({});
        SetProgramDirectory(previousProgramDirectory_);
        NodeTable::Instance().Reset();
    }

    QString ProgramDir() const { return program_.path() + u'/'; }
    QString DataHome() const { return home_.path() + QStringLiteral("/data"); }
    QString UserDir() const { return DataHome() + QStringLiteral("/larkway/"); }

    // Members are initialised in declaration order: the previous program directory is captured
    // before anything changes it, and dataHome_ comes after home_ because DataHome() reads home_'s
    // path.
    const QString previousProgramDirectory_ = ProgramDirectory();
    QTemporaryDir program_;
    QTemporaryDir home_;
    const EnvironmentVariable dataHome_{"XDG_DATA_HOME", QFile::encodeName(DataHome())};
};

TEST_F(UserDataDirectoryTest, AFirstStartSeedsAPrivateDirectoryAndLeavesTheProgramDirectoryAlone) {
    // Taken before the directory is made read-only, so the comparison at the end covers everything
    // the client did while it was.
    const QStringList installed = Snapshot(ProgramDir());
    {
        const ReadOnlyDirectory readOnly(program_.path());
        ASSERT_TRUE(readOnly.Made());
        ASSERT_FALSE(readOnly.Writable()) << "the test's program directory must refuse writes";

        // With XDG_DATA_HOME set by the fixture, the user directory is DataHome() followed by
        // "/larkway/".
        ASSERT_EQ(UserDataDirectory(), UserDir());
        ASSERT_TRUE(PrepareUserDataDirectory());
        EXPECT_EQ(os::FileModeBits(UserDir()), 0700);
        EXPECT_EQ(Load(UserDir() + "setting.ini"), kInstalledSettings) << "copied byte for byte";
        EXPECT_EQ(Load(UserDir() + "seti.dat"), kInstalledCache);
        EXPECT_EQ(Load(UserDir() + "user.dat"), kInstalledUserFile);
        // Only the three files the user writes are seeded; glist.dat, rlist.dat and the image stay
        // in the program directory.
        EXPECT_EQ(QDir(UserDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"seti.dat", "setting.ini", "user.dat"}))
            << "the read-only files stay where they are installed";

        // The client's writers now write beside the seeded copies.
        WriteSetting(u"Information", u"ipver", u"20261216-7");
        // A one-node list; writing its cache must go to the user's seti.dat, since the program
        // directory refuses writes.
        const int count =
            NodeTable::Instance().LoadNodeList(QStringLiteral("节点-10.77.0.5-1-sh-1-x-0"));
        ASSERT_TRUE(NodeTable::Instance().WriteNodeCache(false, count));
        // ipver comes from the user's copy that was just written, and WebHost from the seeded copy
        // of the installed settings.
        EXPECT_EQ(ReadSetting(u"Information", u"ipver", u"", 64), "20261216-7");
        EXPECT_EQ(ReadSetting(u"Service", u"WebHost", u"", 64), "installed.example");
        EXPECT_NE(Load(UserDir() + "seti.dat"), kInstalledCache);
        ASSERT_TRUE(NodeTable::Instance().ReadNodeCache());
        EXPECT_EQ(NodeTable::Instance().NodeCount(), 1);
    }
    // After readOnly is destroyed, the program directory must match the snapshot entry for entry,
    // including modification times.
    EXPECT_EQ(Snapshot(ProgramDir()), installed);
}

TEST_F(UserDataDirectoryTest, ASecondStartKeepsTheUsersChanges) {
    ASSERT_TRUE(PrepareUserDataDirectory());
    WriteSetting(u"Information", u"ipver", u"mine");
    Save(UserDir() + "seti.dat", "my cache");
    // Removing user.dat leaves the state before any game was chosen, so the second prepare must
    // copy it in again.
    QFile::remove(UserDir() + "user.dat");  // as before the first game was chosen

    ASSERT_TRUE(PrepareUserDataDirectory());
    EXPECT_EQ(ReadSetting(u"Information", u"ipver", u"", 64), "mine");
    EXPECT_EQ(Load(UserDir() + "seti.dat"), "my cache");
    EXPECT_EQ(Load(UserDir() + "user.dat"), kInstalledUserFile) << "a missing file is seeded again";
}

TEST_F(UserDataDirectoryTest, WhatIsNotInstalledIsNotSeeded) {
    QFile::remove(ProgramDir() + "seti.dat");
    QFile::remove(ProgramDir() + "user.dat");
    ASSERT_TRUE(PrepareUserDataDirectory());
    // Only files are listed here; with seti.dat and user.dat not installed, setting.ini is the
    // only file seeded.
    EXPECT_EQ(QDir(UserDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"setting.ini"});
    EXPECT_FALSE(NodeTable::Instance().ReadNodeCache()) << "a first start without a cache";
}

// Without a data directory the client still starts: reads fall back to the installed copy.
TEST_F(UserDataDirectoryTest, AnUnmakeableDirectoryLeavesTheInstalledSettingsReadable) {
    // A plain file at the data home path makes it impossible to create the larkway directory
    // beneath it.
    Save(DataHome(), "a file where the directory should be");
    EXPECT_FALSE(PrepareUserDataDirectory());
    EXPECT_EQ(ReadSetting(u"Service", u"WebHost", u"", 64), "installed.example");
    EXPECT_EQ(Load(ProgramDir() + "setting.ini"), kInstalledSettings);
}

// Each case sets XDG_DATA_HOME as given with HOME fixed at /home/u. An absolute value gets
// "larkway/" appended after a single slash, while an unset, empty or relative value falls back to
// HOME/.local/share/larkway/.
TEST(UserDataDirectory, FoundFromXdgDataHomeOrElseUnderHome) {
    const struct {
        const char* name;
        QByteArray xdgDataHome;  // null: unset
        QString expected;
    } cases[] = {
        {"XDG_DATA_HOME set", "/srv/u/data", "/srv/u/data/larkway/"},
        {"XDG_DATA_HOME with a trailing slash", "/srv/u/data/", "/srv/u/data/larkway/"},
        {"XDG_DATA_HOME unset", QByteArray(), "/home/u/.local/share/larkway/"},
        {"XDG_DATA_HOME empty", "", "/home/u/.local/share/larkway/"},
        {"XDG_DATA_HOME relative, which the XDG rules ignore", "rel/data",
         "/home/u/.local/share/larkway/"},
    };
    const EnvironmentVariable home("HOME", "/home/u");
    for (const auto& c : cases) {
        const EnvironmentVariable dataHome("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(DefaultUserDataDirectory(), c.expected) << c.name;
    }
}

// Trace: with only the program directory set to /a/, user data goes there too. Setting /b gives
// /b/ with a slash added and then stays put when the program directory moves to /c/. Clearing it
// follows /c/ again, and with neither set a file resolves to its bare name.
TEST(UserDataDirectory, FollowsTheProgramDirectoryUnlessSetApart) {
    const QString before = ProgramDirectory();
    SetProgramDirectory("/a/");
    EXPECT_EQ(UserDataDirectory(), "/a/");
    SetUserDataDirectory("/b");
    EXPECT_EQ(UserDataDirectory(), "/b/");
    SetProgramDirectory("/c/");
    EXPECT_EQ(UserDataDirectory(), "/b/");
    EXPECT_EQ(UserDataFile(u"seti.dat"), "/b/seti.dat");
    EXPECT_EQ(ProgramFile(u"rlist.dat"), "/c/rlist.dat");
    SetUserDataDirectory({});
    EXPECT_EQ(UserDataDirectory(), "/c/");
    SetProgramDirectory({});
    EXPECT_EQ(UserDataFile(u"seti.dat"), "seti.dat") << "no directory known: the bare name";
    SetProgramDirectory(before);
}

// When the user directory is the program directory, preparing succeeds without copying anything,
// so the directory stays empty.
TEST(UserDataDirectory, OneDirectoryForBothNeedsNoPreparing) {
    QTemporaryDir dir;
    const QString before = ProgramDirectory();
    SetProgramDirectory(dir.path() + u'/');
    EXPECT_TRUE(PrepareUserDataDirectory());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    SetProgramDirectory(before);
}

}  // namespace
