/*
 * Hands the URL to the desktop's default handler and drops openUrl's result.
 */
#include "ui/OpenPage.h"

#include <QDesktopServices>
#include <QUrl>

void OpenPageInBrowser(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }
