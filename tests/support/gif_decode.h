// SPDX-License-Identifier: MIT
// Animated GIFs decoded again with giflib and played as a viewer plays them, for the tests of
// recordings.
#pragma once

#include "frontend/record/panel_raster.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>

#include <gif_lib.h>

#include <cstring>
#include <vector>

// Reads a whole GIF into memory and replays it on one screen image that starts in the background
// colour. After each stored image decode() keeps a copy of that screen with the rectangle and
// delay the file gave, and asks isLoopForever() about the first image only. If opening or reading
// fails, the error text is set and no frames are returned.
struct GifFrame {
    QImage image; // the whole screen after the frame
    QRect rect;   // the part the frame stored
    // In hundredths of a second, as GIF stores it: 5 is 50 ms.
    int delay;
};

struct DecodedGif {
    QString error;
    std::vector<GifFrame> frames;
    bool loopsForever = false;
};

inline bool isLoopForever(const SavedImage &image) {
    // The name and its data are neighbouring blocks, so the loop looks at pairs and ends one short
    // of the last.
    for (int k = 0; k + 1 < image.ExtensionBlockCount; ++k) {
        const ExtensionBlock &name = image.ExtensionBlocks[k];
        const ExtensionBlock &data = image.ExtensionBlocks[k + 1];
        if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
            std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3)
            return data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
    }
    return false;
}

// Plays the file the way a viewer does: every frame is drawn over what the earlier ones left.
inline DecodedGif decode(const QString &path) {
    DecodedGif result;
    int error = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (gif == nullptr) {
        result.error = QString::fromLatin1(GifErrorString(error));
        return result;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        // Taken before the close, which frees gif.
        result.error = QString::fromLatin1(GifErrorString(gif->Error));
        DGifCloseFile(gif, &error);
        return result;
    }
    QImage screen(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    const GifColorType background = gif->SColorMap->Colors[gif->SBackGroundColor];
    screen.fill(QColor(background.Red, background.Green, background.Blue));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &image = gif->SavedImages[i];
        const GifImageDesc &d = image.ImageDesc;
        GraphicsControlBlock control{};
        // Without a control block giflib sets the transparent colour to -1, which no index equals,
        // so every pixel is drawn.
        DGifSavedExtensionToGCB(gif, i, &control);
        const ColorMapObject *map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // Indices count within the frame's own rectangle: with Width 4, x 1 and y 2 read
                // entry 9, and Left and Top are added only when drawing.
                const int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor)
                    continue;
                const GifColorType c = map->Colors[index];
                screen.setPixel(d.Left + x, d.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        // QImage shares its pixels until one copy is written to, so later drawing leaves the
        // stored frames as they are.
        result.frames.push_back(
            {screen, QRect(d.Left, d.Top, d.Width, d.Height), control.DelayTime});
        if (i == 0)
            result.loopsForever = isLoopForever(image);
    }
    DGifCloseFile(gif, &error);
    return result;
}
