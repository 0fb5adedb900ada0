// SPDX-License-Identifier: MIT
// Encoding the panel's frames with giflib.
#include "record/gif_stream.h"

#include "window/layout.h"

#include <QDir>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Every pixel of the panel is a shade of red on black (the LEDs' antialiased edges are red
// blended with the black), so a palette whose index is the red component holds every pixel
// exactly, and a pixel's index is its red value.
static_assert(kBackgroundColour == Rgb{0, 0, 0});
constexpr int kPaletteSize = 256;
constexpr int kBackgroundIndex = 0;
constexpr int kMaxDelay = 65535;

struct MapDeleter {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

QString gifError(int code) {
    const char *text = GifErrorString(code);
    return text != nullptr ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

} // namespace

GifStream::GifStream(int scale)
    : raster_(scale), line_(std::size_t(raster_.size().width()), kBackgroundIndex) {}

GifStream::~GifStream() {
    close();
}

int GifStream::write(GifFileType *gif, const unsigned char *data, int length) {
    auto *file = static_cast<QFile *>(gif->UserData);
    return file->write(reinterpret_cast<const char *>(data), length) == length ? length : 0;
}

bool GifStream::fail(const QString &what) {
    // A write error of the file says more than giflib's "failed to write".
    error_ = QStringLiteral("%1 %2: %3")
                 .arg(what, QDir::toNativeSeparators(file_.fileName()),
                      file_.error() != QFileDevice::NoError ? file_.errorString()
                      : gif_ != nullptr                     ? gifError(gif_->Error)
                                                            : QStringLiteral("unknown error"));
    if (gif_ != nullptr) {
        int ignored = 0;
        EGifCloseFile(gif_, &ignored);
        gif_ = nullptr;
    }
    file_.close();
    return false;
}

bool GifStream::open(const QString &path) {
    close();
    error_.clear();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("Cannot create"));
    int error = 0;
    gif_ = EGifOpen(&file_, &GifStream::write, &error);
    if (gif_ == nullptr) {
        error_ = QStringLiteral("Cannot start %1: %2")
                     .arg(QDir::toNativeSeparators(path), gifError(error));
        file_.close();
        return false;
    }
    // Delays and looping need the 89a form; it must be chosen before the header goes out.
    EGifSetGifVersion(gif_, true);

    std::array<GifColorType, kPaletteSize> colours{};
    for (int i = 0; i < kPaletteSize; ++i)
        colours[std::size_t(i)] = {GifByteType(i), 0, 0};
    const std::unique_ptr<ColorMapObject, MapDeleter> map(
        GifMakeMapObject(kPaletteSize, colours.data()));
    // A Netscape application block with a repeat count of 0: play for ever.
    static constexpr GifByteType kLoopName[] = "NETSCAPE2.0";
    static constexpr GifByteType kLoopForever[] = {1, 0, 0};
    const QSize size = raster_.size();
    if (!map ||
        EGifPutScreenDesc(gif_, size.width(), size.height(), 8, kBackgroundIndex, map.get()) ==
            GIF_ERROR ||
        EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, kLoopName) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, kLoopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        return fail(QStringLiteral("Cannot write"));
    empty_ = true;
    return true;
}

const std::vector<std::uint8_t> &GifStream::indexStamp(std::uint8_t red) {
    std::vector<std::uint8_t> &stamp = indexStamps_[red];
    if (stamp.empty()) {
        const QImage &image = raster_.ledStamp(red);
        stamp.reserve(std::size_t(image.width() * image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                stamp.push_back(std::uint8_t(qRed(row[x])));
        }
    }
    return stamp;
}

bool GifStream::addFrame(const LedColours &colours, long long delay) {
    if (!isOpen())
        return false;
    int firstRow = kPanelRows, lastRow = -1, firstColumn = kPanelColumns, lastColumn = -1;
    for (int i = 0; i < kLedCount; ++i) {
        if (empty_ || colours[std::size_t(i)] != shown_[std::size_t(i)]) {
            firstRow = std::min(firstRow, i / kPanelColumns);
            lastRow = std::max(lastRow, i / kPanelColumns);
            firstColumn = std::min(firstColumn, i % kPanelColumns);
            lastColumn = std::max(lastColumn, i % kPanelColumns);
        }
    }
    shown_ = colours;
    QRect rect;
    if (empty_)
        rect = QRect(QPoint(0, 0), raster_.size()); // the border around the LEDs too
    else if (lastRow >= 0)
        rect = raster_.ledRect(firstRow * kPanelColumns + firstColumn)
                   .united(raster_.ledRect(lastRow * kPanelColumns + lastColumn));
    else
        rect = QRect(0, 0, 1, 1); // nothing changed: one pixel of the border, drawn again
    empty_ = false;

    delay = std::max(delay, 1LL);
    // A delay beyond the GIF's largest goes on in frames that change nothing.
    while (delay > 0) {
        const int part = int(std::min<long long>(delay, kMaxDelay));
        if (!putFrame(rect, firstRow, lastRow, firstColumn, lastColumn, part))
            return false;
        delay -= part;
        rect = QRect(0, 0, 1, 1);
        lastRow = -1;
    }
    return true;
}

bool GifStream::putFrame(const QRect &rect, int firstRow, int lastRow, int firstColumn,
                         int lastColumn, int delay) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_, rect.left(), rect.top(), rect.width(), rect.height(), false,
                         nullptr) == GIF_ERROR)
        return fail(QStringLiteral("Cannot write"));

    const QSize led = raster_.ledRect(0).size();
    int row = firstRow;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        GifByteType *line = line_.data();
        std::fill_n(line, rect.width(), GifByteType(kBackgroundIndex));
        while (row <= lastRow && raster_.ledRect(row * kPanelColumns).bottom() < y)
            ++row;
        const int top = row <= lastRow ? raster_.ledRect(row * kPanelColumns).top() : y + 1;
        if (y >= top) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const int i = row * kPanelColumns + column;
                const std::uint8_t *stamp = indexStamp(shown_[std::size_t(i)]).data();
                std::memcpy(line + (raster_.ledRect(i).left() - rect.left()),
                            stamp + std::size_t((y - top) * led.width()), std::size_t(led.width()));
            }
        }
        if (EGifPutLine(gif_, line, rect.width()) == GIF_ERROR)
            return fail(QStringLiteral("Cannot write"));
    }
    return true;
}

bool GifStream::close() {
    if (!isOpen())
        return error_.isEmpty();
    int error = 0;
    const int result = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    // giflib does not check the write of the file's last byte, the file remembers it.
    if (result == GIF_ERROR || !file_.flush() || file_.error() != QFileDevice::NoError) {
        error_ =
            QStringLiteral("Cannot finish %1: %2")
                .arg(QDir::toNativeSeparators(file_.fileName()),
                     file_.error() != QFileDevice::NoError ? file_.errorString() : gifError(error));
        file_.close();
        return false;
    }
    file_.close();
    return true;
}
