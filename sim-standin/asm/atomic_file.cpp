// SPDX-License-Identifier: MIT
// Atomic file output with POSIX mkstemp and rename.
#include "sim-standin/asm/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gtasm {

// Writes the bytes to a uniquely named neighbour of the target and renames it over the target once
// every step has succeeded. The first failure is kept as the returned text, skips the later steps
// except closing, and has the temporary file removed.
std::string writeFileAtomically(const std::string &path, std::span<const std::uint8_t> bytes) {
    std::vector<char> temp(path.begin(), path.end());
    const char suffix[] = ".tmpXXXXXX";
    // The array's size counts its terminating zero, which mkstemp needs at the end of the template
    // it fills in place.
    temp.insert(temp.end(), suffix, suffix + sizeof suffix);
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        return std::string("cannot create a file next to ") + path + ": " + std::strerror(errno);
    }
    std::string problem;
    std::size_t done = 0;
    while (done < bytes.size() && problem.empty()) {
        // A write may take fewer bytes than offered; an interrupted one leaves the count alone and
        // is tried again.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) {
            problem = std::string("write failed: ") + std::strerror(errno);
        } else if (n > 0) {
            done += static_cast<std::size_t>(n);
        }
    }
    // mkstemp creates the file readable by its owner only; a game file is an ordinary file.
    if (problem.empty() && ::fchmod(fd, 0644) != 0) {
        problem = std::string("cannot set permissions: ") + std::strerror(errno);
    }
    if (::close(fd) != 0 && problem.empty()) {
        problem = std::string("close failed: ") + std::strerror(errno);
    }
    if (problem.empty() && std::rename(temp.data(), path.c_str()) != 0) {
        problem = std::string("cannot rename to ") + path + ": " + std::strerror(errno);
    }
    if (!problem.empty()) {
        std::remove(temp.data());
    }
    return problem;
}

} // namespace gtasm
