// SPDX-License-Identifier: MIT
// Encoding the panel's frames with giflib.
#include "frontend/record/gif_stream.h"

#include "frontend/panel/layout.h"

#include "frontend/record/capture_file.h"

#include <QDir>
#include <QFileInfo>

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const QString kStopped = QStringLiteral("The recording stopped");

// Every pixel of the panel is a shade of red on black: an LED's colour, or at its antialiased
// edge that colour blended with the black. The palette holds exactly the shades that the LED
// stamps use, which at the window's size are about a hundred, so the pixels take 7 bits rather
// than 8, and the encoder's codes are as much shorter. Index 0 is the black, index 1 marks the
// pixels that a frame leaves as they were, so that the encoder sees long runs of one value.
static_assert(kBackgroundColour == Rgb{0, 0, 0});
constexpr int kMaxPaletteSize = 256;
constexpr GifByteType kBackgroundIndex = 0;
constexpr GifByteType kUnchangedIndex = 1;
constexpr int kFirstShadeIndex = 2;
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
    static_cast<void>(close()); // no one is left to be told
}

int GifStream::write(GifFileType *gif, const unsigned char *data, int length) {
    auto *stream = static_cast<GifStream *>(gif->UserData);
    if (stream->refuseWrites_)
        return 0;
    const Expected<void, std::error_code> written = stream->file_.write(data, std::size_t(length));
    if (!written) {
        stream->writeError_ = written.error();
        return 0;
    }
    return length;
}

QString GifStream::fileName() const {
    return QFileInfo(path_).fileName();
}

QString GifStream::folder() const {
    return QDir::toNativeSeparators(QFileInfo(path_).absolutePath());
}

void GifStream::dropEncoder() {
    if (gif_ == nullptr)
        return;
    // giflib ends the file when it lets go of it; what it would append now is not wanted.
    refuseWrites_ = true;
    int ignored = 0;
    EGifCloseFile(gif_, &ignored);
    gif_ = nullptr;
    refuseWrites_ = false;
}

QString GifStream::keptLength() const {
    return QStringLiteral("%1 seconds").arg(double(keptDelay_) * kMsPerDelayUnit / 1000, 0, 'f', 1);
}

GifStream::Result GifStream::fail(const QString &what) {
    dropEncoder();
    if (file_.deleted()) {
        const bool folderGone = !QFileInfo(QFileInfo(path_).absolutePath()).isDir();
        // Nothing of it is left to keep, whatever the close says.
        static_cast<void>(file_.close());
        return failure(QStringLiteral("%1: its file %2 was deleted %3 the folder %4, so the %5 "
                                      "recorded are lost.")
                           .arg(what, fileName(),
                                folderGone ? QStringLiteral("with") : QStringLiteral("from"),
                                folder(), keptLength()));
    }
    const QString problem =
        writeError_ ? writeProblem(writeError_, path_)
        : gifError_ != 0
            ? QStringLiteral("%1 cannot be written (%2)")
                  .arg(QDir::toNativeSeparators(path_), gifError(gifError_))
            : QStringLiteral("%1 cannot be written").arg(QDir::toNativeSeparators(path_));
    // What was written up to the last whole frame is a recording of its own: it only lacks
    // the GIF's last byte. Cutting the rest off frees the space that byte needs.
    static constexpr unsigned char kTrailer = 0x3B;
    if (keptFrames_ > 0 && file_.truncate(keptSize_) && file_.write(&kTrailer, 1) && file_.close())
        return failure(QStringLiteral("%1: %2. The file %3 keeps the first %4.")
                           .arg(what, problem, fileName(), keptLength()));
    file_.remove();
    return failure(QStringLiteral("%1: %2. The unfinished file %3 was removed.")
                       .arg(what, problem, fileName()));
}

GifStream::Result GifStream::open(NewFile file) {
    static_cast<void>(close()); // a file left open before is not this call's concern
    writeError_.clear();
    gifError_ = 0;
    file_ = std::move(file);
    path_ = qtPath(file_.path());
    keptSize_ = 0;
    keptDelay_ = 0;
    keptFrames_ = 0;
    gif_ = EGifOpen(this, &GifStream::write, &gifError_);
    if (gif_ == nullptr)
        return fail(QStringLiteral("The recording could not start"));
    // Delays and looping need the 89a form; it must be chosen before the header goes out.
    EGifSetGifVersion(gif_, true);

    if (shades_.empty())
        makePalette();
    std::array<GifColorType, kMaxPaletteSize> colours{};
    for (std::size_t i = 0; i < shades_.size(); ++i)
        colours[std::size_t(kFirstShadeIndex) + i] = {shades_[i], 0, 0};
    const int used = kFirstShadeIndex + int(shades_.size());
    int bits = 1;
    while ((1 << bits) < used)
        ++bits;
    // giflib writes the image data's code size byte from the palette, at least 2.
    codeSize_ = std::max(bits, 2);
    const std::unique_ptr<ColorMapObject, MapDeleter> map(
        GifMakeMapObject(1 << bits, colours.data()));
    // A Netscape application block with a repeat count of 0: play for ever.
    static constexpr GifByteType kLoopName[] = "NETSCAPE2.0";
    static constexpr GifByteType kLoopForever[] = {1, 0, 0};
    const QSize size = raster_.size();
    if (!map ||
        EGifPutScreenDesc(gif_, size.width(), size.height(), bits, kBackgroundIndex, map.get()) ==
            GIF_ERROR ||
        EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, kLoopName) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, kLoopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        return failed(QStringLiteral("The recording could not start"));
    empty_ = true;
    return {};
}

// The shades of every colour an LED can have (the whole Picture byte counts, so beyond the
// sixteen levels up to full red). Should a scale ever have more shades than the palette has
// room for, the closest two are merged until they fit: a step of one in 255 at an edge.
void GifStream::makePalette() {
    std::array<bool, 256> seen{};
    for (int v = 0; v < 256; ++v) {
        const QImage &image = raster_.ledStamp(ledRed(std::uint8_t(v)));
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                seen[std::size_t(qRed(row[x]))] = true;
        }
    }
    shades_.clear();
    for (int red = 1; red < 256; ++red)
        if (seen[std::size_t(red)])
            shades_.push_back(std::uint8_t(red));
    while (int(shades_.size()) > kMaxPaletteSize - kFirstShadeIndex) {
        std::size_t closest = 1;
        for (std::size_t i = 2; i < shades_.size(); ++i)
            if (shades_[i] - shades_[i - 1] < shades_[closest] - shades_[closest - 1])
                closest = i;
        shades_.erase(shades_.begin() + std::ptrdiff_t(closest));
    }
    for (int red = 0; red < 256; ++red) {
        GifByteType index = kBackgroundIndex;
        int distance = red;
        for (std::size_t i = 0; i < shades_.size(); ++i) {
            if (std::abs(shades_[i] - red) < distance) {
                distance = std::abs(shades_[i] - red);
                index = GifByteType(kFirstShadeIndex + int(i));
            }
        }
        indexOfRed_[std::size_t(red)] = index;
    }
}

GifStream::Result GifStream::failed(const QString &what) {
    if (gif_ != nullptr)
        gifError_ = gif_->Error;
    return fail(what);
}

const std::vector<std::uint8_t> &GifStream::indexStamp(std::uint8_t red) {
    std::vector<std::uint8_t> &stamp = indexStamps_[red];
    if (stamp.empty()) {
        const QImage &image = raster_.ledStamp(red);
        stamp.reserve(std::size_t(image.width() * image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                stamp.push_back(indexOfRed_[std::size_t(qRed(row[x]))]);
        }
    }
    return stamp;
}

GifStream::Result GifStream::addFrame(const LedColours &colours, long long delay) {
    if (!isOpen())
        return failure(QStringLiteral("%1: the file is not open").arg(kStopped));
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
            return failed(kStopped);
        empty_ = false;
        shown_ = colours;
        delay -= part;
        keptSize_ = file_.size();
        keptDelay_ += part;
        ++keptFrames_;
    }
    // Deleting an open file does not stop its writes, so its loss shows only here.
    if (file_.deleted())
        return fail(kStopped);
    return {};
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
        return false;

    const GifByteType between = whole ? kBackgroundIndex : kUnchangedIndex;
    const int width = raster_.ledRect(0).width();
    lzw_.begin(codeSize_);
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
        lzw_.add(line, std::size_t(rect.width()));
    }
    const std::vector<std::uint8_t> &blocks = lzw_.finish();
    for (std::size_t at = 0; at < blocks.size(); at += std::size_t(blocks[at]) + 1) {
        const int written = at == 0 ? EGifPutCode(gif_, codeSize_, &blocks[at])
                                    : EGifPutCodeNext(gif_, &blocks[at]);
        if (written == GIF_ERROR)
            return false;
    }
    if (EGifPutCodeNext(gif_, nullptr) == GIF_ERROR)
        return false;
    return true;
}

GifStream::Result GifStream::close() {
    if (!isOpen())
        return {};
    if (file_.deleted())
        return fail(QStringLiteral("The recording could not be finished"));
    // EGifCloseFile lets go of the encoder even when the last byte cannot be written, and
    // does not check that write: the write callback keeps its error.
    const int result = EGifCloseFile(gif_, &gifError_);
    gif_ = nullptr;
    if (result != GIF_ERROR && !writeError_) {
        const Expected<void, std::error_code> closed = file_.close();
        if (closed)
            return {};
        writeError_ = closed.error();
    }
    return fail(QStringLiteral("The recording could not be finished"));
}
