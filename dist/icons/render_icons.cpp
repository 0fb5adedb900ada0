// SPDX-License-Identifier: MIT
// Writes the icon theme's PNG files from the icon the window draws, so the two never differ:
// render_icons DIR writes DIR/SIZE/org.glowtile.Simulator.png for every size installed.
#include "window/app_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: render_icons DIR\n", stderr);
        return 2;
    }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintAppIcon(painter, QRectF(0, 0, size, size));
        painter.end();
        const QString folder =
            QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') + QString::number(size);
        QDir().mkpath(folder);
        if (!image.save(folder + QStringLiteral("/org.glowtile.Simulator.png"))) {
            std::fprintf(stderr, "render_icons: cannot write into %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
