#pragma once
// The update path of the login: fetch update.exe from the service into the user's data
// directory (the program directory is read-only once installed), check its signature, and
// start it.

// Shows the target path and the source URL first, then downloads. 1 when the updater was
// saved, carried a good signature (UpdaterPublicKey setting) and was started; 0 otherwise,
// after the failure's message box. The saved file stays on disk with mode 0600 and is never
// started: what is checked and started is a sealed in-memory copy of the downloaded bytes.
int DownloadUpdater();
