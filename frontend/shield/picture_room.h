// SPDX-License-Identifier: MIT
// The buffer a library's GetPicture writes into: the picture's bytes, then more than a page of
// room for a library that writes past them, then a page that no one may touch, so that a write
// past the room faults inside the library instead of landing in the program's memory.
#pragma once

#include <cstddef>
#include <cstdint>

class PictureRoom {
  public:
    PictureRoom();
    ~PictureRoom();
    PictureRoom(const PictureRoom &) = delete;
    PictureRoom &operator=(const PictureRoom &) = delete;

    std::uint8_t *data() { return data_; }
    // Bytes that may be written from data() on; the guard page follows (where the system
    // gives one).
    std::size_t size() const { return size_; }
    bool guarded() const { return guarded_; }

  private:
    std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    bool guarded_ = false;
};
