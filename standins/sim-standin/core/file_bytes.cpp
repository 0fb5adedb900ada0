// SPDX-License-Identifier: MIT
// Whole-file input: POSIX open and fstat on the descriptor; elsewhere the standard library.
#include "standins/sim-standin/core/file_bytes.h"

#include <algorithm>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#include <fstream>
#include <system_error>
#endif

namespace gtbin {

namespace {

FileBytes refuse(std::string why) {
    return {{}, std::move(why)};
}

std::string tooLarge(std::uintmax_t size, std::uintmax_t maxSize) {
    return "file is " + std::to_string(size) + " bytes, at most " + std::to_string(maxSize) +
           " are allowed";
}

} // namespace

#ifndef _WIN32

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads until the end or until limit bytes are in, in chunks so that a short stream costs
// little memory; false with errno set on a read error.
bool readUpTo(int fd, std::size_t limit, std::vector<std::uint8_t> &out) {
    constexpr std::size_t chunk = std::size_t{1} << 16;
    out.clear();
    while (out.size() < limit) {
        const std::size_t at = out.size();
        out.resize(at + std::min(chunk, limit - at));
        const ssize_t n = ::read(fd, out.data() + at, out.size() - at);
        out.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno != EINTR) {
            return false;
        }
        if (n == 0) {
            break;
        }
    }
    return true;
}

} // namespace

FileBytes readFileBytes(const char *path, std::uintmax_t maxSize, Streams streams) {
    if (path == nullptr || *path == '\0') {
        return refuse("no file name given");
    }
    // Non-blocking, so that opening a pipe with no writer returns at once instead of waiting
    // for one; what the name stands for is then judged on the opened descriptor, which cannot
    // be swapped for something else between the check and the read.
    const Descriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return refuse("cannot open: no such file");
        }
        return refuse(std::string("cannot open for reading: ") + std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return refuse(std::string("cannot read its size: ") + std::strerror(errno));
    }
    const bool regular = S_ISREG(status.st_mode);
    const bool stream = S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode);
    if (!regular && !(stream && streams == Streams::Read)) {
        return refuse("not a regular file");
    }
    // A stream is read to its end with ordinary blocking reads; a pipe whose writers are gone,
    // or that never had one, reads as its end at once.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return refuse(std::string("cannot read: ") + std::strerror(errno));
    }
    FileBytes result;
    if (regular) {
        const auto size = static_cast<std::uintmax_t>(status.st_size);
        if (size > maxSize) {
            return refuse(tooLarge(size, maxSize));
        }
        // One byte more than the size, so that a file that grew meanwhile is noticed.
        if (!readUpTo(fd.get(), static_cast<std::size_t>(size) + 1, result.bytes)) {
            return refuse(std::string("read error: ") + std::strerror(errno));
        }
        if (result.bytes.size() != size) {
            return refuse("file changed while it was read");
        }
        return result;
    }
    if (!readUpTo(fd.get(), static_cast<std::size_t>(maxSize) + 1, result.bytes)) {
        return refuse(std::string("read error: ") + std::strerror(errno));
    }
    if (result.bytes.size() > maxSize) {
        return refuse("input is more than " + std::to_string(maxSize) + " bytes long");
    }
    return result;
}

#else

// Checked by name before opening: a pipe or a device is no regular file there either, so it is
// refused before anything could wait on it.
FileBytes readFileBytes(const char *path, std::uintmax_t maxSize, Streams) {
    if (path == nullptr || *path == '\0') {
        return refuse("no file name given");
    }
    std::error_code ec;
    const std::filesystem::path file(path);
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        return refuse("cannot open: no such file");
    }
    if (!std::filesystem::is_regular_file(status)) {
        return refuse("not a regular file");
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        return refuse("cannot read its size: " + ec.message());
    }
    if (size > maxSize) {
        return refuse(tooLarge(size, maxSize));
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return refuse("cannot open for reading");
    }
    FileBytes result;
    result.bytes.resize(static_cast<std::size_t>(size) + 1);
    in.read(reinterpret_cast<char *>(result.bytes.data()),
            static_cast<std::streamsize>(result.bytes.size()));
    if (in.bad()) {
        return refuse("read error");
    }
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        return refuse("file changed while it was read");
    }
    result.bytes.resize(static_cast<std::size_t>(size));
    return result;
}

#endif

} // namespace gtbin
