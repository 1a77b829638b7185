#include "ui/TextWarmUp.h"

#include <QFont>
#include <QFontMetrics>

#include "app/NetworkCheck.h"
#include "core/Workers.h"

void WarmUpTextFonts(const QFont& font) {
    // QFont and QFontMetrics may be used off the window thread; the font database locks.
    StartWorker([font] {
        QFontMetrics(font).horizontalAdvance(kTextFirstNetworkCheck + kTextNetworkCheckDone);
    });
}
