#pragma once
// The program directory (ending with the separator) and the module path of the running
// executable: process-wide, set once at start-up, read-only afterwards.

#include <QString>

// Reads the executable's path and derives the program directory from it.
void InitProgramPaths();
QString ProgramDirectory();
QString ModulePath();
// Points the program at another directory (tests, and a program run from its build tree).
void SetProgramDirectory(const QString& directoryWithSeparator);
