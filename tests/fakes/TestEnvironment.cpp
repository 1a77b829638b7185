/*
 * Moves a test into a fresh temporary directory and back again. The constructor records the
 * current directory and the program directory before pointing both at the temporary one, and the
 * destructor restores them. Both empty the node table, so no nodes pass from one test to the next.
 * Helpers read and write files inside the directory and report build-time paths.
 */
#include "fakes/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/NodeTable.h"
#include "core/ProgramPaths.h"

TempProgramDir::TempProgramDir()
    : previousCwd_(QDir::currentPath()), previousProgramDir_(ProgramDirectory()) {
    EXPECT_TRUE(dir_.isValid());
    SetProgramDirectory(Path());
    QDir::setCurrent(dir_.path());
    NodeTable::Instance().Reset();
}

TempProgramDir::~TempProgramDir() {
    QDir::setCurrent(previousCwd_);
    SetProgramDirectory(previousProgramDir_);
    NodeTable::Instance().Reset();
}

QString TempProgramDir::Path() const { return dir_.path() + u'/'; }

QString TempProgramDir::FilePath(const QString& name) const { return Path() + name; }

void TempProgramDir::WriteFile(const QString& name, const QByteArray& bytes) const {
    QFile file(FilePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray TempProgramDir::ReadFile(const QString& name) const {
    QFile file(FilePath(name));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString StageDir() { return QStringLiteral(LARKWAY_STAGE_DIR); }
QString BinaryDir() { return QStringLiteral(LARKWAY_BINARY_DIR); }
QString SourceDir() { return QStringLiteral(LARKWAY_SOURCE_DIR); }
