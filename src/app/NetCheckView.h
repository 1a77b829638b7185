#pragma once
// The login window as the start-up network check sees it. Its methods are called from the
// check's worker threads and return once the window has handled them; a window that is gone
// ignores them.

#include <QRect>
#include <QString>

// The progress bar the check shows while it fetches: control 12, smooth, range 0..100.
inline constexpr int kNetCheckProgressId = 12;
inline const QRect kNetCheckProgressRect{QPoint(81, 215), QPoint(255 - 1, 225 - 1)};
struct RgbColour {
    int red, green, blue;
};
inline constexpr RgbColour kNetCheckProgressBackground{255, 255, 255};
inline constexpr RgbColour kNetCheckProgressBar{0, 172, 222};

class NetCheckView {
public:
    virtual ~NetCheckView() = default;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void CreateProgressBar() = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void DestroyProgressBar() = 0;
    // The check has finished; may arrive twice.
    virtual void NetCheckDone() = 0;
};
