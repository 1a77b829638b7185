#pragma once
// Puts back the saved copy of the hosts file (hostslkbk beside hosts), if there is one, and
// removes the copy. The hosts file is replaced whole, so it never holds half of the copy,
// except where it is a mount point that can only be written in place.

void RestoreHosts();
