#pragma once
// What the artwork tool draws for each skinned window: its face (at the size of its dialog
// template) and the style and wording of each of its buttons. Button positions and sizes are
// not here: they come from the window's layout section, so pictures and layout always agree.

#include <QPainter>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

#include "ArtworkPainter.h"

namespace art {

struct ButtonArt {
    QString key;
    ButtonStyle style;
    QString caption;
};

struct WindowArt {
    QString layoutName;
    QSize templateSize;  // dialog units
    int cornerRadius;
    std::function<void(QPainter&, QSize)> paintFace;
    std::vector<ButtonArt> buttons;
};

std::vector<WindowArt> ShippedWindows();

}  // namespace art
