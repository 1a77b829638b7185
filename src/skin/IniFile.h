#pragma once
// The skin's reader of setting.ini: one file path, read anew at every call.

#include <QString>
#include <QStringView>

class IniFile {
public:
    // The path is the directory followed by the file name, nothing inserted between.
    IniFile(const QString& directory, const QString& fileName);
    virtual ~IniFile();

    void SetPath(const QString& directory, const QString& fileName);
    const QString& Path() const { return path_; }

    // Reads key from the section sectionHead + sectionTail into *buffer, at most capacity - 1
    // characters, defaultValue when the file, section or key is missing. Returns 0 (buffer
    // untouched) without a buffer or capacity, otherwise 1 whether or not the key was there.
    int GetValue(QString* buffer, int capacity, QStringView sectionHead, QStringView sectionTail,
                 QStringView key, QStringView defaultValue) const;

private:
    QString path_;
};
