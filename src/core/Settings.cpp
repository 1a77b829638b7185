/*
 * Reads and writes setting.ini through os::ProfileFile, choosing per key which of two copies
 * answers. The two copies are the user's copy in the user data directory and the installed copy in
 * the program directory. Each read goes through AnsweringCopy, which lists the keys of the section
 * in the user copy. Writes always go to the user copy, so a key, once written, is answered from
 * there. ReadInstalledConfig skips the user copy altogether.
 */
#include "core/Settings.h"

#include "core/ProgramPaths.h"
#include "os/ProfileFile.h"

namespace {
// Used by ReadConfig and ReadInstalledConfig; per ReadSetting's rule, values longer than 4095
// characters are cut.
constexpr int kConfigBufferChars = 4096;

// The copy that answers for section/key: the user's when it holds the key, else the installed.
QString AnsweringCopy(QStringView section, QStringView key) {
    const QString user = GetSettingsPath();
    const QString installed = GetInstalledSettingsPath();
    // When both directories coincide there is one file, and the key listing is skipped.
    if (user == installed) return user;
    const QStringList userKeys = os::ProfileFile::KeysOf(user, section);
    // The key is trimmed and compared without regard to case, so a request for " Server" is
    // answered by the user copy when it lists "server".
    return userKeys.contains(key.trimmed(), Qt::CaseInsensitive) ? user : installed;
}
}  // namespace

QString GetSettingsPath() { return UserDataFile(u"setting.ini"); }

QString GetInstalledSettingsPath() { return ProgramFile(u"setting.ini"); }

QString ReadSetting(QStringView section, QStringView key, QStringView defaultValue,
                    int bufferChars) {
    return os::ProfileFile::ReadString(AnsweringCopy(section, key), section, key, defaultValue,
                                       bufferChars);
}

int ReadSettingInt(QStringView section, QStringView key, int defaultValue) {
    return os::ProfileFile::ReadInt(AnsweringCopy(section, key), section, key, defaultValue);
}

void WriteSetting(QStringView section, QStringView key, QStringView value) {
    // Only the user copy is written; after this, reads of this key are answered from it, whatever
    // the installed copy holds.
    os::ProfileFile::WriteString(GetSettingsPath(), section, key, value);
}

QString ReadConfig(QStringView section, QStringView key, QStringView defaultValue) {
    return ReadSetting(section, key, defaultValue, kConfigBufferChars);
}

QString ReadInstalledConfig(QStringView section, QStringView key, QStringView defaultValue) {
    return os::ProfileFile::ReadString(GetInstalledSettingsPath(), section, key, defaultValue,
                                       kConfigBufferChars);
}
