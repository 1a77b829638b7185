// Writes the program's icon as the PNG files of the hicolor theme:
//   larkway_icon_png OUTDIR SIDE...   ->  OUTDIR/<SIDE>x<SIDE>/apps/larkway.png
// The picture is the one the windows show (AppIcon), so menu and window icon always match.

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

#include "ui/AppIcon.h"

int main(int argc, char** argv) {
    QGuiApplication qt(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: larkway_icon_png OUTDIR SIDE...\n");
        return 2;
    }
    const QIcon icon = AppIcon();
    for (qsizetype i = 2; i < args.size(); ++i) {
        bool ok = false;
        const int side = args[i].toInt(&ok);
        // QIcon never enlarges a drawn size: a side the icon lacks would come out smaller.
        const QPixmap pixmap = ok ? icon.pixmap(QSize(side, side)) : QPixmap();
        if (pixmap.size() != QSize(side, side)) {
            std::fprintf(stderr, "larkway_icon_png: the icon is not drawn at %s pixels\n",
                         qPrintable(args[i]));
            return 1;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(side);
        const QString file = dir + QStringLiteral("/larkway.png");
        if (!QDir().mkpath(dir) || !pixmap.save(file, "PNG")) {
            std::fprintf(stderr, "larkway_icon_png: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
