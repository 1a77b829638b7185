#pragma once
// The program's icon: the teal chevron emblem of the skin, drawn at the sizes a desktop asks for.

#include <QIcon>

QIcon AppIcon();
