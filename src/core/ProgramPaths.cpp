#include "core/ProgramPaths.h"

#include <mutex>

#include "os/Paths.h"

namespace {
std::mutex g_mutex;
QString g_programDirectory;
QString g_modulePath;
}  // namespace

void InitProgramPaths() {
    const QString module = os::ModulePath();
    std::lock_guard lock(g_mutex);
    g_modulePath = module;
    g_programDirectory = os::DirectoryWithSeparator(module);
}

QString ProgramDirectory() {
    std::lock_guard lock(g_mutex);
    return g_programDirectory;
}

QString ModulePath() {
    std::lock_guard lock(g_mutex);
    return g_modulePath;
}

void SetProgramDirectory(const QString& directoryWithSeparator) {
    std::lock_guard lock(g_mutex);
    g_programDirectory = directoryWithSeparator;
}
