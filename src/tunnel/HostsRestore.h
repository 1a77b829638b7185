#pragma once
// Puts back the saved copy of the hosts file (hostslkbk beside hosts), if there is one, and
// removes the copy. The hosts file is replaced whole: it never holds half of the copy.

void RestoreHosts();
