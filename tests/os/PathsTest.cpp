/*
 * Checks the path helpers: ModulePath names the running test binary, DirectoryWithSeparator keeps
 * everything up to and including the last slash, and JoinLayoutPath turns backslashes into slashes
 * before joining.
 */
#include "os/Paths.h"

#include <gtest/gtest.h>

TEST(Paths, ModulePathIsThisExecutable) {
    const QString module = os::ModulePath();
    EXPECT_TRUE(module.endsWith(u"/os_tests")) << module.toStdString();
}

TEST(Paths, DirectoryKeepsItsTrailingSeparator) {
    EXPECT_EQ(os::DirectoryWithSeparator("/opt/games/acc/larkway"), "/opt/games/acc/");
    EXPECT_EQ(os::DirectoryWithSeparator("/larkway"), "/");
    // A path with no slash at all gives an empty directory.
    EXPECT_EQ(os::DirectoryWithSeparator("larkway"), "");
}

TEST(Paths, LayoutPathsWithBackslashesJoinTheDirectory) {
    EXPECT_EQ(os::JoinLayoutPath("/opt/acc/", "image\\login\\face.bmp"),
              "/opt/acc/image/login/face.bmp");
    EXPECT_EQ(os::JoinLayoutPath("/opt/acc/", "\\image\\a.bmp"), "/opt/acc/image/a.bmp");
}
