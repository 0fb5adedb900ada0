// SPDX-License-Identifier: MIT
// The library host's side of the pipe: reads requests, makes the library calls one at a time in
// the order they come, and writes the replies.
#pragma once

#include "frontend/simproto/host_protocol.h"
#include "frontend/simproto/library_path.h"
#include "simapi/sim_library.h"

#include <cstddef>
#include <string>
#include <vector>

namespace simhost {

// The pipe as the server sees it; both calls block and return false once the pipe is gone.
class ByteStream {
  public:
    virtual ~ByteStream() = default;
    virtual bool readAll(void *data, std::size_t size) = 0;
    virtual bool writeAll(const void *data, std::size_t size) = 0;
};

// Turns a path from the front end into one the library can open (under Wine a Linux path
// becomes a DOS one, and a path the code page cannot spell its short form), or says why there
// is none; nullptr leaves paths as they come.
using PathForLibrary = simproto::LibraryPath (*)(const std::string &path);

// One request's reply, or false for a request that no front end sends (unknown kind, wrong
// length), after which the host ends rather than guess.
bool answer(SimLibrary &sim, const simproto::Message &request, std::vector<std::uint8_t> &reply,
            PathForLibrary pathForLibrary = nullptr);

// Serves until the front end closes the pipe or sends garbage.
void serve(SimLibrary &sim, ByteStream &stream, PathForLibrary pathForLibrary = nullptr);

} // namespace simhost
