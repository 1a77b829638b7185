#pragma once
// The first Chinese text drawn makes Qt look up and load a fallback font for Han script:
// about 100 ms, measured, which would freeze the window that draws it (the first status
// text, the first message box). Doing the lookup once on a worker while the first window is
// being built leaves the window thread only the cheaper part.

class QFont;

// Starts the lookup for `font` (the font the window's texts are drawn with).
void WarmUpTextFonts(const QFont& font);
