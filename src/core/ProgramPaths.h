#pragma once
// Where the program's files are: the program directory (the executable, and beside it the
// installed files, read-only under /usr once packaged: glist.dat, rlist.dat, image/ and the
// installed setting.ini) and the user's data directory (the files the client writes:
// setting.ini's changes, seti.dat, user.dat). Process-wide, set at start-up, read-only
// afterwards. Directories end with the separator.

#include <QString>
#include <QStringView>

// Reads the executable's path and derives the program directory from it.
void InitProgramPaths();
QString ProgramDirectory();
QString ModulePath();
// Points the program at another directory (tests, and a program run from its build tree).
// A user data directory not set apart follows it.
void SetProgramDirectory(const QString& directoryWithSeparator);

// The user's data directory: the program directory unless set apart. The client sets it
// apart at start-up (InitUserDataDirectory); tools, tests and the root helper that never do
// keep one directory for everything, as before the split.
QString UserDataDirectory();
// Sets the user data directory apart from the program directory; an empty one makes it follow
// the program directory again.
void SetUserDataDirectory(const QString& directoryWithSeparator);
// $XDG_DATA_HOME/larkway/, or ~/.local/share/larkway/ when XDG_DATA_HOME is unset, empty
// or relative.
QString DefaultUserDataDirectory();
// Sets the user data directory apart at its default place.
void InitUserDataDirectory();
// Creates the user data directory (mode 0700) and copies into it each of the installed
// setting.ini, seti.dat and user.dat that it lacks, so a first start begins from the installed
// state. The program directory is only read. Nothing to do while the two are one directory.
// False when the directory could not be made.
bool PrepareUserDataDirectory();

// A file of the program directory, and one of the user data directory. With no directory
// known (a tool that never set one) the bare name, relative to the working directory.
QString ProgramFile(QStringView name);
QString UserDataFile(QStringView name);
