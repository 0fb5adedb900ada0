// SPDX-License-Identifier: MIT
// The LZW coding of a GIF image's pixels, our own rather than giflib's: a dictionary looked up
// by index instead of by hash, several times faster, and one that stays in use once full for as
// long as it still codes the picture well, so that a whole panel of LEDs, whose boxes repeat the
// same few rows of pixels, is coded in longer strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GifLzw {
  public:
    // Begins one image's data. minCodeSize is the code size byte that precedes the data
    // (2 to 8): every pixel must be below 1 << minCodeSize.
    void begin(int minCodeSize);
    void add(const std::uint8_t *pixels, std::size_t count);
    // Ends the image's data: the codes in sub-blocks of at most 255 bytes, each led by its
    // length, without the code size byte and without the block terminator.
    const std::vector<std::uint8_t> &finish();

  private:
    static constexpr int kMaxCodes = 4096;
    static constexpr int kMaxBits = 12;
    // Once the dictionary is full, it is kept for windows of this many codes while each
    // window codes at least kKeepRatio of the pixels per code that the first one did.
    static constexpr int kWindowCodes = 1024;
    static constexpr double kKeepRatio = 0.6;

    void put(int code);
    void reset();

    int minCodeSize_ = 8;
    int clearCode_ = 256;
    int width_ = 9;
    int nextCode_ = 258;
    int prefix_ = -1;
    // The code for a string and one more pixel: child_[code << minCodeSize_ | pixel], 0 for
    // none (no string has code 0 as its extension); slotOf_ says where each code was entered,
    // so that a reset clears only those.
    std::vector<std::uint16_t> child_;
    std::vector<std::uint32_t> slotOf_;
    // The full dictionary's record: pixels and codes in this window, and the first window's
    // pixels per code.
    std::size_t windowPixels_ = 0;
    int windowCodes_ = 0;
    double fullRate_ = 0;

    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> blocks_;
};
