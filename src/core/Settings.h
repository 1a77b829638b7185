#pragma once
// The general settings in setting.ini beside the executable. Every call reads or writes the
// file anew; a missing file reads like a file without the key. Safe from any thread.

#include <QString>

QString GetSettingsPath();
// The value (or defaultValue) cut to bufferChars - 1 characters.
QString ReadSetting(QStringView section, QStringView key, QStringView defaultValue,
                    int bufferChars);
int ReadSettingInt(QStringView section, QStringView key, int defaultValue);
// A failed write is not reported to the caller.
void WriteSetting(QStringView section, QStringView key, QStringView value);

// Settings of ours read with a generous buffer: deployment values and the like.
QString ReadConfig(QStringView section, QStringView key, QStringView defaultValue);
