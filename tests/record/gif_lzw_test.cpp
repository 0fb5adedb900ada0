// SPDX-License-Identifier: MIT
// Our LZW coder against giflib's decoder: images of every kind of content, small and large,
// with the dictionary full, kept, and cleared, come back pixel for pixel.
#include "frontend/record/gif_lzw.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <gif_lib.h>

#include <functional>
#include <random>

namespace {

using Pixels = std::vector<std::uint8_t>;
using Maker = std::function<Pixels(int count, int colours)>;

struct Image {
    int width, height, bits;
};

// Writes one image with the coder's data into a GIF through giflib, then reads it back.
Pixels roundTrip(const std::string &path, const Image &image, const Pixels &pixels) {
    int error = 0;
    GifFileType *out = EGifOpenFileName(path.c_str(), false, &error);
    std::vector<GifColorType> colours(std::size_t(1) << image.bits);
    ColorMapObject *map = GifMakeMapObject(1 << image.bits, colours.data());
    EGifPutScreenDesc(out, image.width, image.height, image.bits, 0, map);
    EGifPutImageDesc(out, 0, 0, image.width, image.height, false, nullptr);
    GifLzw lzw;
    lzw.begin(std::max(image.bits, 2));
    // In pieces of a row, as the recorder hands them over.
    for (std::size_t at = 0; at < pixels.size(); at += std::size_t(image.width))
        lzw.add(pixels.data() + at, std::size_t(image.width));
    const Pixels &blocks = lzw.finish();
    for (std::size_t at = 0; at < blocks.size(); at += std::size_t(blocks[at]) + 1)
        at == 0 ? EGifPutCode(out, 0, &blocks[at]) : EGifPutCodeNext(out, &blocks[at]);
    EGifPutCodeNext(out, nullptr);
    EGifCloseFile(out, &error);
    GifFreeMapObject(map);

    GifFileType *in = DGifOpenFileName(path.c_str(), &error);
    if (!in)
        return {};
    Pixels back;
    if (DGifSlurp(in) == GIF_OK && in->ImageCount == 1) {
        const SavedImage &saved = in->SavedImages[0];
        back.assign(saved.RasterBits, saved.RasterBits + image.width * image.height);
    }
    DGifCloseFile(in, &error);
    return back;
}

Pixels noise(int count, int colours) {
    std::minstd_rand next(7);
    Pixels p(static_cast<std::size_t>(count));
    for (auto &v : p)
        v = std::uint8_t(next() % unsigned(colours));
    return p;
}

// Long runs first, which fill the dictionary with strings that code well, then noise, which
// they do not: the coder has to clear the dictionary in the middle of the image.
Pixels runsThenNoise(int count, int colours) {
    Pixels p = noise(count, colours);
    for (int i = 0; i < count / 2; ++i)
        p[std::size_t(i)] = std::uint8_t((i / 40) % colours);
    return p;
}

Pixels stripes(int count, int colours) {
    Pixels p(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        p[std::size_t(i)] = std::uint8_t((i * 7 / 3) % colours);
    return p;
}

Pixels oneColour(int count, int colours) {
    return Pixels(std::size_t(count), std::uint8_t(colours - 1));
}

} // namespace

Q_DECLARE_METATYPE(Maker)

class GifLzwTest : public QObject {
    Q_OBJECT
  private slots:
    void decodesAsCoded_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bits");
        QTest::addColumn<Maker>("maker");
        QTest::newRow("one pixel") << 1 << 1 << 7 << Maker(oneColour);
        QTest::newRow("two colours, the smallest code size") << 33 << 7 << 1 << Maker(noise);
        QTest::newRow("four colours") << 64 << 64 << 2 << Maker(stripes);
        QTest::newRow("one colour, long runs") << 400 << 300 << 8 << Maker(oneColour);
        QTest::newRow("noise, the dictionary full at once") << 329 << 409 << 8 << Maker(noise);
        QTest::newRow("noise in seven bits") << 329 << 409 << 7 << Maker(noise);
        QTest::newRow("runs, then noise: a clear in between")
            << 500 << 500 << 8 << Maker(runsThenNoise);
        QTest::newRow("stripes, a dictionary kept full") << 600 << 600 << 5 << Maker(stripes);
    }
    void decodesAsCoded() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bits);
        QFETCH(Maker, maker);
        TempFolder dir;
        const Pixels pixels = maker(width * height, 1 << bits);
        const Pixels back = roundTrip(dir / "image.gif", {width, height, bits}, pixels);
        QCOMPARE(back.size(), pixels.size());
        QVERIFY(back == pixels);
    }

    // One coder for image after image, as a recording uses it.
    void codesImageAfterImage() {
        TempFolder dir;
        const Image image{200, 150, 8};
        for (const Maker &maker : {Maker(noise), Maker(stripes), Maker(runsThenNoise)}) {
            const Pixels pixels = maker(image.width * image.height, 256);
            QVERIFY(roundTrip(dir / "image.gif", image, pixels) == pixels);
        }
    }
};

QTEST_APPLESS_MAIN(GifLzwTest)
#include "gif_lzw_test.moc"
