// SPDX-License-Identifier: MIT
// A disk with room for only so many bytes of each file, for the tests of a disk that fills up.
#pragma once

#include "frontend/record/new_file.h"

#include <algorithm>
#include <functional>
#include <utility>

class FullDisk : public Disk {
  public:
    explicit FullDisk(std::uint64_t room) : room_(room) {}

    // Runs once, before the first byte of any file is written.
    std::function<void(NewFile &)> beforeFirstWrite;

    Expected<std::size_t, std::error_code> write(NewFile &file, const void *data,
                                                 std::size_t size) override {
        if (beforeFirstWrite)
            std::exchange(beforeFirstWrite, nullptr)(file);
        // Room counts by the file's length, so that cutting a file short makes room again.
        const std::uint64_t left = room_ > file.size() ? room_ - file.size() : 0;
        if (left == 0)
            return failure(std::make_error_code(std::errc::no_space_on_device));
        return Disk::write(file, data, std::size_t(std::min<std::uint64_t>(left, size)));
    }

  private:
    std::uint64_t room_;
};
