#pragma once
// The desktop shortcut: a freedesktop .desktop file named "Larkway.desktop" on the desktop of
// the person at the screen, starting the module path in the program directory. Made once: the
// setting shortcut of [Information] turns 1 before the attempt, so a failure is not retried.

#include <QString>

inline const QString kShortcutFileName = QStringLiteral("Larkway.desktop");

// The file's text for this executable and working directory.
QString DesktopEntryText(const QString& modulePath, const QString& programDirectory);

// When the setting shortcut reads 0 or is absent: writes 1 to it and makes the shortcut.
// Every failure on the way is silent.
void MakeDesktopShortcutOnce();
