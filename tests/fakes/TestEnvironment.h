#pragma once
// A fresh temporary program directory for one test: it becomes the program directory and
// the current directory (where seti.dat and the data files live), and the node table is
// emptied. Everything is put back and removed when the object goes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempProgramDir {
public:
    TempProgramDir();
    ~TempProgramDir();
    TempProgramDir(const TempProgramDir&) = delete;
    TempProgramDir& operator=(const TempProgramDir&) = delete;

    // The directory, ending with '/'.
    QString Path() const;
    QString FilePath(const QString& name) const;
    void WriteFile(const QString& name, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString previousCwd_;
    QString previousProgramDir_;
};

// Where the build stages the files that ship beside the executable (no trailing '/').
QString StageDir();
// The build tree and the source tree (no trailing '/').
QString BinaryDir();
QString SourceDir();
