#pragma once
// Opens a page of the service in the user's web browser. Nothing is checked or reported.

#include <QString>

void OpenPageInBrowser(const QString& url);
