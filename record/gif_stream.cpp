// SPDX-License-Identifier: MIT
// Encoding the panel's frames with giflib.
#include "record/gif_stream.h"

#include "panel/layout.h"

#include <QDir>

#include <gif_lib.h>

#include <algorithm>
#include <memory>

namespace {

// Every pixel of the panel is a shade of red on black (the LEDs' antialiased edges are red
// blended with the black), so a palette whose index is the red component holds every pixel,
// and a pixel's index is its red value. The one exception is index 1, which marks the pixels
// that a frame leaves as they were, so that the encoder sees long runs of one value; a red of 1
// (out of 255) is written as black, which no eye tells apart.
static_assert(kBackgroundColour == Rgb{0, 0, 0});
constexpr int kPaletteSize = 256;
constexpr int kBackgroundIndex = 0;
constexpr GifByteType kUnchangedIndex = 1;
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
                stamp.push_back(qRed(row[x]) == kUnchangedIndex ? kBackgroundIndex
                                                                : std::uint8_t(qRed(row[x])));
        }
    }
    return stamp;
}

bool GifStream::addFrame(const LedColours &colours, long long delay) {
    if (!isOpen())
        return false;
    Span leds{kPanelRows, -1, kPanelColumns, -1};
    for (int i = 0; i < kLedCount; ++i) {
        if (empty_ || colours[std::size_t(i)] != shown_[std::size_t(i)]) {
            leds.firstRow = std::min(leds.firstRow, i / kPanelColumns);
            leds.lastRow = std::max(leds.lastRow, i / kPanelColumns);
            leds.firstColumn = std::min(leds.firstColumn, i % kPanelColumns);
            leds.lastColumn = std::max(leds.lastColumn, i % kPanelColumns);
        }
    }
    // One pixel of the border, left as it is, for a frame that changes nothing.
    const QRect nothing(0, 0, 1, 1);
    QRect rect = nothing;
    if (empty_)
        rect = QRect(QPoint(0, 0), raster_.size()); // the border around the LEDs too
    else if (leds.lastRow >= 0)
        rect = raster_.ledRect(leds.firstRow * kPanelColumns + leds.firstColumn)
                   .united(raster_.ledRect(leds.lastRow * kPanelColumns + leds.lastColumn));

    delay = std::max(delay, 1LL);
    // A delay beyond the GIF's largest goes on in frames that change nothing.
    for (bool first = true; delay > 0; first = false) {
        const int part = int(std::min<long long>(delay, kMaxDelay));
        if (!putFrame(first ? rect : nothing, colours, first ? leds : Span{}, part))
            return false;
        empty_ = false;
        shown_ = colours;
        delay -= part;
    }
    return true;
}

bool GifStream::putFrame(const QRect &rect, const LedColours &colours, const Span &leds,
                         int delay) {
    // The first frame paints everything; later ones only what changed.
    const bool whole = empty_;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = whole ? NO_TRANSPARENT_COLOR : kUnchangedIndex;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_, rect.left(), rect.top(), rect.width(), rect.height(), false,
                         nullptr) == GIF_ERROR)
        return fail(QStringLiteral("Cannot write"));

    const GifByteType between = whole ? kBackgroundIndex : kUnchangedIndex;
    const int width = raster_.ledRect(0).width();
    int row = leds.firstRow;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        GifByteType *line = line_.data();
        std::fill_n(line, rect.width(), between);
        while (row <= leds.lastRow && raster_.ledRect(row * kPanelColumns).bottom() < y)
            ++row;
        const int top = row <= leds.lastRow ? raster_.ledRect(row * kPanelColumns).top() : y + 1;
        for (int column = leds.firstColumn; y >= top && column <= leds.lastColumn; ++column) {
            const auto i = std::size_t(row * kPanelColumns + column);
            if (!whole && colours[i] == shown_[i])
                continue;
            const std::size_t offset = std::size_t((y - top) * width);
            const GifByteType *next = indexStamp(colours[i]).data() + offset;
            const GifByteType *before = indexStamp(shown_[i]).data() + offset;
            GifByteType *out = line + (raster_.ledRect(int(i)).left() - rect.left());
            for (int x = 0; x < width; ++x)
                out[x] = whole || next[x] != before[x] ? next[x] : kUnchangedIndex;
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
