// SPDX-License-Identifier: MIT
// Writes the icon theme's PNG files from the icon the window draws, so the two never differ:
// render_icons DIR writes DIR/SIZE/org.glowtile.Simulator.png for every size installed, and
// DIR/org.glowtile.Simulator.ico, the Windows program's icon, which holds some of those PNGs.
#include "frontend/window/app_icon.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// An icon file of PNG images (Windows Vista and later read these): the header, one directory
// entry per image, then the images' bytes, all little-endian.
QByteArray icoFile(const QList<QByteArray> &pngs, const QList<int> &sizes) {
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(pngs.size());
    quint32 offset = 6 + 16 * pngs.size();
    for (qsizetype i = 0; i < pngs.size(); ++i) {
        const quint8 side = sizes[i] >= 256 ? 0 : quint8(sizes[i]); // 0 stands for 256
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(pngs[i].size()) << offset;
        offset += pngs[i].size();
    }
    for (const QByteArray &png : pngs)
        out.writeRawData(png.constData(), int(png.size()));
    return ico;
}

} // namespace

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
    const QList<int> icoSizes = {16, 24, 32, 48, 64, 256};
    QList<QByteArray> pngs;
    for (const int size : icoSizes) {
        QFile png(QString::fromLocal8Bit(argv[1]) +
                  QStringLiteral("/%1/org.glowtile.Simulator.png").arg(size));
        if (!png.open(QIODevice::ReadOnly))
            return 1;
        pngs.append(png.readAll());
    }
    QFile ico(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/org.glowtile.Simulator.ico"));
    if (!ico.open(QIODevice::WriteOnly) || ico.write(icoFile(pngs, icoSizes)) < 0) {
        std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(ico.fileName()));
        return 1;
    }
    return 0;
}
