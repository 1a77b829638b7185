#pragma once
// The update path of the login: fetch update.exe from the service into the program
// directory, check its signature, and start it.

// Shows the target path and the source URL first, then downloads. 1 when the updater was
// saved, carried a good signature (UpdaterPublicKey setting) and was started; 0 otherwise,
// after the failure's message box. A file with a missing or wrong signature stays on disk,
// not executable and not started.
int DownloadUpdater();
