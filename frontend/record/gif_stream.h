// SPDX-License-Identifier: MIT
// An animated GIF of the LED panel, written frame by frame as it is made: only the last frame's
// LED colours are kept, so a long recording needs no more memory than a short one.
#pragma once

#include "frontend/record/gif_lzw.h"
#include "frontend/record/new_file.h"
#include "frontend/record/panel_raster.h"

#include <QString>

#include <array>
#include <vector>

struct GifFileType;

class GifStream {
  public:
    // The GIF's delays count in these steps.
    static constexpr int kMsPerDelayUnit = 10;

    explicit GifStream(int scale);
    ~GifStream();
    GifStream(const GifStream &) = delete;
    GifStream &operator=(const GifStream &) = delete;

    // Each call's error says, for the user, why it failed and what became of the file. A failed
    // write ends the file after its last whole frame, or removes a file that has none; a file
    // that was deleted meanwhile (its folder too, perhaps) is lost. Either way the file is then
    // closed. The file's loss shows after the next frame, or at the end.
    using Result = Expected<void, QString>;

    // Takes the new file and writes the header: the panel's size at the scale, the palette and
    // endless looping.
    Result open(NewFile file);
    // One frame showing `colours` for `delay` steps of 10 ms (at least 1). Only the rectangle
    // around the LEDs that differ from the previous frame is stored, and in it only the pixels
    // that change; the rest stays on screen.
    Result addFrame(const LedColours &colours, long long delay);
    // Ends the file; nothing to do when none is open. Also called by the destructor for a file
    // still open.
    Result close();

    bool isOpen() const { return gif_ != nullptr; }
    const QString &path() const { return path_; }

  private:
    // The LEDs a frame covers, by rows and columns; empty when lastRow is below firstRow.
    struct Span {
        int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
    };
    bool putFrame(const QRect &rect, const LedColours &colours, const Span &leds, int delay);
    void makePalette();
    const std::vector<std::uint8_t> &indexStamp(std::uint8_t red);
    Result fail(const QString &what);
    Result failed(const QString &what); // after a failed call of giflib
    void dropEncoder();
    QString fileName() const;
    QString folder() const;
    QString keptLength() const;
    static int write(GifFileType *gif, const unsigned char *data, int length);

    PanelRaster raster_;
    NewFile file_;
    QString path_;
    GifFileType *gif_ = nullptr;
    std::error_code writeError_;
    int gifError_ = 0;
    bool refuseWrites_ = false;
    // The end of the last whole frame, and the frames and time up to there.
    std::uint64_t keptSize_ = 0;
    int keptFrames_ = 0;
    long long keptDelay_ = 0;
    LedColours shown_{}; // what the frames written so far leave on screen
    bool empty_ = true;
    std::vector<std::uint8_t> line_;
    GifLzw lzw_;
    int codeSize_ = 8;
    // The palette's shades of red, from index 2 on, and each red's index.
    std::vector<std::uint8_t> shades_;
    std::array<std::uint8_t, 256> indexOfRed_{};
    // Each LED colour's box as palette indices, made on first use.
    std::array<std::vector<std::uint8_t>, 256> indexStamps_;
};
