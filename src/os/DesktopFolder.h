#pragma once
// The desktop folder of the person at the screen. Run as root through sudo or pkexec, that is
// the invoking user (SUDO_UID, PKEXEC_UID), not root: files put there must belong to them.

#include <QString>
#include <optional>

namespace os {

struct DesktopFolder {
    QString path;      // no trailing separator
    int ownerUid = -1; // -1: the running user; files made there need no change of owner
    int ownerGid = -1;
};

// From `xdg-user-dir DESKTOP` (run as the invoking user), falling back to ~/Desktop when that
// names nothing but the home folder. Nothing when the folder does not exist.
std::optional<DesktopFolder> UserDesktopFolder();

// Gives a file we made to the folder's owner; true when nothing had to change.
bool GiveToFolderOwner(const QString& filePath, const DesktopFolder& folder);

}  // namespace os
