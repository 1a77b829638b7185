// The desktop shortcut: its text, and that it is made once.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Settings.h"
#include "fakes/TestEnvironment.h"
#include "ui/DesktopShortcut.h"

namespace {

// Each case pairs a program path with the Exec line the entry must hold: a space is covered by
// quoting alone, each of $, ` and " gets a doubled backslash in front in the expected text, and %
// is written twice.
TEST(DesktopShortcutTest, ExecQuotesThePathAndEscapesWhatTheFormatReserves) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/lark way/larkway", "Exec=\"/opt/lark way/larkway\""},
        {"/opt/a$b`c\"d/larkway", "Exec=\"/opt/a\\\\$b\\\\`c\\\\\"d/larkway\""},
        {"/opt/100%/larkway", "Exec=\"/opt/100%%/larkway\""},
    };
    for (const auto& c : cases) {
        // The second argument comes back verbatim as the Path line, while the first only appears
        // inside the quoted Exec value.
        const QStringList lines = DesktopEntryText(c.path, "/opt/x/").split(u'\n');
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.exec))) << c.path;
        EXPECT_TRUE(lines.contains("Path=/opt/x/")) << c.path;
        // The group header has to be the very first line, so it is checked by position rather than
        // by contains.
        EXPECT_EQ(lines.first(), "[Desktop Entry]");
    }
}

// HOME and XDG_CONFIG_HOME both point into a temporary home, so the shortcut and the setting it
// records land there; SUDO_UID and PKEXEC_UID are cleared so neither is inherited from the shell
// running the test.
TEST(DesktopShortcutTest, MadeOnceOnTheDesktopThenNeverAgain) {
    TempProgramDir dir;
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("Desktop"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qunsetenv("SUDO_UID");
    qunsetenv("PKEXEC_UID");
    const QString shortcut = home.path() + "/Desktop/" + kShortcutFileName;

    MakeDesktopShortcutOnce();
    EXPECT_EQ(ReadSettingInt(u"Information", u"shortcut", 0), 1);
    ASSERT_TRUE(QFile::exists(shortcut));
    EXPECT_TRUE(QFile::permissions(shortcut) & QFile::ExeOwner);

    // With the file gone but the setting at 1, the second call must not write it again.
    QFile::remove(shortcut);
    MakeDesktopShortcutOnce();
    EXPECT_FALSE(QFile::exists(shortcut)) << "the setting reads 1: not made again";
    // HOME is put back as it was; XDG_CONFIG_HOME is only unset.
    qputenv("HOME", oldHome);
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
