// SPDX-License-Identifier: MIT
// GIF's variable-width LZW, without early change, with a deferred clear.
#include "frontend/record/gif_lzw.h"

#include <algorithm>

void GifLzw::begin(int minCodeSize) {
    minCodeSize_ = std::clamp(minCodeSize, 2, 8);
    clearCode_ = 1 << minCodeSize_;
    const std::size_t slots = std::size_t(kMaxCodes) << minCodeSize_;
    if (child_.size() != slots) {
        child_.assign(slots, 0);
        slotOf_.assign(kMaxCodes, 0);
        nextCode_ = clearCode_ + 2;
    }
    bits_ = 0;
    bitCount_ = 0;
    bytes_.clear();
    prefix_ = -1;
    reset();
    // Decoders expect a clear code first.
    put(clearCode_);
    width_ = minCodeSize_ + 1;
}

void GifLzw::reset() {
    for (int code = clearCode_ + 2; code < nextCode_; ++code)
        child_[slotOf_[std::size_t(code)]] = 0;
    nextCode_ = clearCode_ + 2;
    width_ = minCodeSize_ + 1;
    windowPixels_ = 0;
    windowCodes_ = 0;
    fullRate_ = 0;
}

void GifLzw::put(int code) {
    bits_ |= std::uint32_t(code) << bitCount_;
    bitCount_ += width_;
    while (bitCount_ >= 8) {
        bytes_.push_back(std::uint8_t(bits_));
        bits_ >>= 8;
        bitCount_ -= 8;
    }
}

void GifLzw::add(const std::uint8_t *pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int pixel = pixels[i];
        if (nextCode_ == kMaxCodes)
            ++windowPixels_;
        if (prefix_ < 0) {
            prefix_ = pixel;
            continue;
        }
        const std::uint32_t slot = (std::uint32_t(prefix_) << minCodeSize_) | std::uint32_t(pixel);
        if (const int child = child_[slot]; child != 0) {
            prefix_ = child;
            continue;
        }
        put(prefix_);
        prefix_ = pixel;
        if (nextCode_ < kMaxCodes) {
            child_[slot] = std::uint16_t(nextCode_);
            slotOf_[std::size_t(nextCode_)] = slot;
            // The decoder enters each code one code later than we do: it widens its codes
            // once it has entered the code that needs the wider width.
            if (nextCode_ == (1 << width_) && width_ < kMaxBits)
                ++width_;
            ++nextCode_;
            continue;
        }
        // The dictionary is full: keep it while it codes about as well as it did at first.
        ++windowCodes_;
        if (windowCodes_ < kWindowCodes)
            continue;
        const double rate = double(windowPixels_) / windowCodes_;
        fullRate_ = std::max(fullRate_, rate);
        if (rate < fullRate_ * kKeepRatio) {
            put(clearCode_);
            reset();
            continue;
        }
        windowPixels_ = 0;
        windowCodes_ = 0;
    }
}

const std::vector<std::uint8_t> &GifLzw::finish() {
    if (prefix_ >= 0) {
        put(prefix_);
        // The decoder enters one more code for the one just read, and may widen for it.
        if (nextCode_ < kMaxCodes && nextCode_ == (1 << width_) && width_ < kMaxBits)
            ++width_;
    }
    put(clearCode_ + 1);
    if (bitCount_ > 0)
        bytes_.push_back(std::uint8_t(bits_));
    blocks_.clear();
    for (std::size_t at = 0; at < bytes_.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, bytes_.size() - at);
        blocks_.push_back(std::uint8_t(length));
        blocks_.insert(blocks_.end(), bytes_.begin() + std::ptrdiff_t(at),
                       bytes_.begin() + std::ptrdiff_t(at + length));
    }
    return blocks_;
}
