#pragma once
// The general settings in setting.ini. Every call reads or writes the file anew; a missing
// file reads like a file without the key. Safe from any thread.
//
// Two copies: the installed one in the program directory (read-only once packaged) and the
// user's, in the user data directory, seeded from the installed one on the first start. The
// user's copy is the one written, and it answers for every key it holds; a key it lacks (one
// a later installation added, or a copy that could not be seeded) is read from the installed
// copy. While the two directories are one, there is one file.

#include <QString>

// The user's copy: the file written.
QString GetSettingsPath();
// The installed copy.
QString GetInstalledSettingsPath();
// The value (or defaultValue) cut to bufferChars - 1 characters.
QString ReadSetting(QStringView section, QStringView key, QStringView defaultValue,
                    int bufferChars);
int ReadSettingInt(QStringView section, QStringView key, int defaultValue);
// A failed write is not reported to the caller.
void WriteSetting(QStringView section, QStringView key, QStringView value);

// Settings of ours read with a generous buffer: deployment values and the like.
QString ReadConfig(QStringView section, QStringView key, QStringView defaultValue);
// The same from the installed copy only, whatever the user's copy says: for what the root
// side trusts (the tunnel's programs and directories).
QString ReadInstalledConfig(QStringView section, QStringView key, QStringView defaultValue);
