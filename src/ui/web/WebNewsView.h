#pragma once
// The news view over Qt WebEngine. Only the program links this; the windows see NewsView.

#include <memory>

#include "ui/NewsView.h"

// Before the application object: WebEngine shares OpenGL contexts with the windows, and as
// root its sandbox cannot start, so it is switched off then (and only then).
void PrepareWebEngine();

std::unique_ptr<NewsView> MakeWebNewsView();
