#pragma once
// Replacing a file's whole content: the one way the program writes its files.
//
// The bytes go to a temporary file beside the target, named ".NAME.larkway-XXXXXX", which is
// renamed over the target, so readers and a crash see the old content or the new, never a mix.
// Where the rename is impossible but the file itself is writable (a bind-mounted /etc/hosts,
// a read-only folder holding a writable file) the file is written in place instead.
// Temporary files left by writers that were killed (ours: that name, owned by this user, not
// held by a live writer) are removed by the next write of the same target.

#include <QByteArrayView>
#include <QString>

namespace os {

struct ReplaceOptions {
    // Mode 0600 whatever the target had, and a symbolic link at the target is replaced, never
    // written through. Otherwise a replaced file keeps its mode (and, for root, its owner);
    // a new one gets 0666 less the umask.
    bool privateFile = false;
    // The new content is on the disk before it takes the target's name: without it a crash
    // just after the rename can leave an empty file on some file systems.
    bool syncToDisk = true;
};

// False when the content could not be written; the target then keeps its old content unless
// it had to be written in place and the write failed part way.
bool ReplaceFile(const QString& path, QByteArrayView bytes, ReplaceOptions options = {});

}  // namespace os
