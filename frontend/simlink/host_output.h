// SPDX-License-Identifier: MIT
// What a library host writes for a person, as its drain keeps it: the last of it for the
// message when the host ends, and everything for the copy the user asked for.
#pragma once

#include "frontend/simlink/host_process.h"

#include <cstddef>
#include <string>

class HostOutputTail {
  public:
    // Keeps the last of data and hands all of it to the copy, if any.
    void take(const char *data, std::size_t size);
    const std::string &text() const { return tail_; }

  private:
    // Enough for the last lines of a library that prints a lot.
    static constexpr std::size_t kKept = 4096;
    std::string tail_;
};
