/*
 * Holds the program directory, the module path and the user data directory under one mutex, and
 * builds file paths from them. InitProgramPaths derives the program directory from the
 * executable's path. InitUserDataDirectory points the user directory at its XDG default, and
 * PrepareUserDataDirectory then creates that directory and seeds it with the writable files from
 * the program directory. An empty user directory means "use the program directory", so code that
 * never sets one keeps a single directory. Each reader takes the lock and returns its own QString.
 */
#include "core/ProgramPaths.h"

#include <QFile>
#include <QDir>
#include <mutex>

#include "core/DebugLog.h"
#include "os/Paths.h"
#include "os/PrivateFile.h"
#include "os/ReplaceFile.h"

namespace {
std::mutex g_mutex;
QString g_programDirectory;
QString g_modulePath;
QString g_userDataDirectory;  // empty: the program directory

// The installed files a first start copies; the read-only ones are never copied.
const QStringView kSeededFiles[] = {u"setting.ini", u"seti.dat", u"user.dat"};

QString WithSeparator(const QString& directory) {
    // An empty directory stays empty, so ProgramFile and UserDataFile give the bare name; "/opt/x"
    // becomes "/opt/x/", while "/opt/x/" is returned unchanged.
    if (directory.isEmpty() || directory.endsWith(os::kPathSeparator)) return directory;
    return directory + os::kPathSeparator;
}

bool SeedFile(const QString& from, const QString& to) {
    // An existing user copy is never overwritten, so changes made in it survive later starts.
    if (os::FileExists(to)) return true;
    QFile installed(from);
    // An installed file that cannot be opened counts as success: there is simply nothing to copy.
    if (!installed.open(QIODevice::ReadOnly)) return true;  // not shipped
    const QByteArray bytes = installed.readAll();
    return os::ReplaceFile(to, bytes);
}
}  // namespace

void InitProgramPaths() {
    // The executable's path is read before locking, so the mutex is held only for the assignments.
    const QString module = os::ModulePath();
    std::lock_guard lock(g_mutex);
    g_modulePath = module;
    g_programDirectory = os::DirectoryWithSeparator(module);
}

QString ProgramDirectory() {
    std::lock_guard lock(g_mutex);
    return g_programDirectory;
}

QString ModulePath() {
    std::lock_guard lock(g_mutex);
    return g_modulePath;
}

void SetProgramDirectory(const QString& directoryWithSeparator) {
    std::lock_guard lock(g_mutex);
    g_programDirectory = directoryWithSeparator;
}

QString UserDataDirectory() {
    std::lock_guard lock(g_mutex);
    return g_userDataDirectory.isEmpty() ? g_programDirectory : g_userDataDirectory;
}

void SetUserDataDirectory(const QString& directoryWithSeparator) {
    std::lock_guard lock(g_mutex);
    // The separator is added here, so readers can append names directly; an empty argument stays
    // empty and makes the user directory follow the program directory again.
    g_userDataDirectory = WithSeparator(directoryWithSeparator);
}

QString DefaultUserDataDirectory() {
    // The XDG rules ignore a relative XDG_DATA_HOME (Qt's own lookup does not), as does the
    // key store for XDG_CONFIG_HOME: files must not land relative to the working directory.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or empty variable also yields a string without a leading separator, so one test
    // sends unset, empty and relative values alike to ~/.local/share; XDG_DATA_HOME=/srv/d gives
    // /srv/d/larkway/.
    if (!dataHome.startsWith(os::kPathSeparator))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return WithSeparator(dataHome) + QStringLiteral("larkway/");
}

void InitUserDataDirectory() { SetUserDataDirectory(DefaultUserDataDirectory()); }

bool PrepareUserDataDirectory() {
    const QString programDirectory = ProgramDirectory();
    const QString userDirectory = UserDataDirectory();
    // The program directory is compared with a separator added, since SetProgramDirectory stores
    // its argument as given and it may lack one.
    if (userDirectory.isEmpty() || userDirectory == WithSeparator(programDirectory)) return true;
    if (!os::MakePrivateDirectory(userDirectory)) {
        LARKWAY_DEBUG() << "the user data directory" << userDirectory << "could not be made";
        return false;
    }
    for (QStringView name : kSeededFiles) {
        // A failed copy is only logged; for setting.ini, Settings reads any key the user copy
        // lacks from the installed copy.
        if (!SeedFile(ProgramFile(name), UserDataFile(name)))
            LARKWAY_DEBUG() << "the installed" << name << "could not be copied to" << userDirectory;
    }
    return true;
}

// The name is appended to a fresh copy of the directory, so the stored value is not changed.
QString ProgramFile(QStringView name) { return WithSeparator(ProgramDirectory()).append(name); }

QString UserDataFile(QStringView name) { return WithSeparator(UserDataDirectory()).append(name); }
