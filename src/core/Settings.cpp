#include "core/Settings.h"

#include "core/ProgramPaths.h"
#include "os/ProfileFile.h"

namespace {
constexpr int kConfigBufferChars = 4096;
}

QString GetSettingsPath() {
    // The directory already ends with the separator; the doubled one is harmless.
    return ProgramDirectory() + QStringLiteral("/setting.ini");
}

QString ReadSetting(QStringView section, QStringView key, QStringView defaultValue,
                    int bufferChars) {
    return os::ProfileFile::ReadString(GetSettingsPath(), section, key, defaultValue,
                                       bufferChars);
}

int ReadSettingInt(QStringView section, QStringView key, int defaultValue) {
    return os::ProfileFile::ReadInt(GetSettingsPath(), section, key, defaultValue);
}

void WriteSetting(QStringView section, QStringView key, QStringView value) {
    os::ProfileFile::WriteString(GetSettingsPath(), section, key, value);
}

QString ReadConfig(QStringView section, QStringView key, QStringView defaultValue) {
    return ReadSetting(section, key, defaultValue, kConfigBufferChars);
}
