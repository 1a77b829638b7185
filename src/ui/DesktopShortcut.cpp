/*
 * Writes a launcher file for this program onto the user's desktop, guarded by a settings flag.
 * DesktopEntryText builds the file's text with the escaping the format needs;
 * MakeDesktopShortcutOnce checks and sets the flag, writes the file, marks it executable and hands
 * it to the desktop folder's owner, removing it again if that hand-over fails.
 */
#include "ui/DesktopShortcut.h"

#include <QFile>

#include "core/ProgramPaths.h"
#include "core/Settings.h"
#include "os/DesktopFolder.h"
#include "os/ReplaceFile.h"

namespace {

// An Exec argument: quoted, with the characters the format reserves escaped, then escaped
// again as a string value.
QString ExecArgument(const QString& path) {
    QString quoted;
    for (const QChar c : path) {
        // Example: /x/a$b gets a backslash before $, then every backslash is doubled and the whole
        // is quoted, giving "/x/a\\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    // A lone % would be read as a field code in Exec, so it is doubled.
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

// A plain string value: no line breaks, backslashes escaped.
QString StringValue(QString text) {
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    return text;
}

}  // namespace

QString DesktopEntryText(const QString& modulePath, const QString& programDirectory) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Larkway\n"
                          "Exec=%1\n"
                          "Path=%2\n"
                          "Terminal=false\n"
                          "Categories=Network;Game;\n")
        .arg(ExecArgument(modulePath), StringValue(programDirectory));
}

void MakeDesktopShortcutOnce() {
    const int made = ReadSettingInt(u"Information", u"shortcut", 0);
    if (made != 0) return;
    WriteSetting(u"Information", u"shortcut", u"1");
    const std::optional<os::DesktopFolder> desktop = os::UserDesktopFolder();
    if (!desktop) return;
    const QString path = desktop->path + u'/' + kShortcutFileName;
    if (!os::ReplaceFile(path, DesktopEntryText(ModulePath(), ProgramDirectory()).toUtf8())) return;
    // Desktops start only launchers marked as programs.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup |
                                    QFile::ExeOther);
    // A file that cannot be given to the folder's owner is deleted rather than left behind.
    if (!os::GiveToFolderOwner(path, *desktop)) QFile::remove(path);
}
