/*
 * Keeps one settings-file path, directory and file name joined with nothing between, so the
 * directory must carry its own trailing separator. Each value is read through the platform profile
 * reader at the moment it is asked for.
 */
#include "skin/IniFile.h"

#include "os/ProfileFile.h"

IniFile::IniFile(const QString& directory, const QString& fileName) {
    SetPath(directory, fileName);
}

IniFile::~IniFile() = default;

void IniFile::SetPath(const QString& directory, const QString& fileName) {
    path_ = directory + fileName;
}

int IniFile::GetValue(QString* buffer, int capacity, QStringView sectionHead,
                      QStringView sectionTail, QStringView key, QStringView defaultValue) const {
    if (buffer == nullptr || capacity <= 0) return 0;
    buffer->clear();
    // The section name is the two parts joined: "main" and "_win" give "main_win".
    const QString section = sectionHead.toString() + sectionTail.toString();
    *buffer = os::ProfileFile::ReadString(path_, section, key, defaultValue, capacity);
    return 1;
}
