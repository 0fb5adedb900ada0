// SPDX-License-Identifier: MIT
// New capture files on POSIX: open(2) with O_CREAT | O_EXCL | O_NOFOLLOW, and the descriptor.
#include "frontend/record/new_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

} // namespace

NewFile::~NewFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

NewFile::NewFile(NewFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), device_(other.device_), inode_(other.inode_),
      path_(std::move(other.path_)), size_(other.size_), disk_(other.disk_) {}

NewFile &NewFile::operator=(NewFile &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
        path_ = std::move(other.path_);
        size_ = other.size_;
        disk_ = other.disk_;
    }
    return *this;
}

Expected<NewFile, std::error_code> NewFile::create(const std::filesystem::path &path, Disk &disk) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // O_NOFOLLOW reports a link as ELOOP on some systems: a name that is there all the same.
        if (errno == EEXIST || errno == ELOOP)
            return failure(std::make_error_code(std::errc::file_exists));
        return failure(lastError());
    }
    NewFile file;
    struct stat status {};
    ::fstat(fd, &status);
    file.fd_ = fd;
    file.device_ = status.st_dev;
    file.inode_ = status.st_ino;
    file.path_ = path;
    file.disk_ = &disk;
    return file;
}

bool NewFile::isOpen() const {
    return fd_ >= 0;
}

Expected<std::size_t, std::error_code> NewFile::writeSome(const void *data, std::size_t size) {
    for (;;) {
        const ssize_t written = ::write(fd_, data, size);
        if (written > 0)
            return std::size_t(written);
        if (written < 0 && errno == EINTR)
            continue;
        return failure(written < 0 ? lastError() : std::make_error_code(std::errc::io_error));
    }
}

Expected<void, std::error_code> NewFile::truncate(std::uint64_t size) {
    if (::ftruncate(fd_, off_t(size)) != 0 || ::lseek(fd_, off_t(size), SEEK_SET) < 0)
        return failure(lastError());
    size_ = size;
    return {};
}

bool NewFile::deleted() const {
    struct stat status {};
    return ::fstat(fd_, &status) == 0 && status.st_nlink == 0;
}

Expected<void, std::error_code> NewFile::close() {
    const int fd = std::exchange(fd_, -1);
    // The descriptor is gone whatever close() says, so it is never closed twice.
    if (::close(fd) != 0 && errno != EINTR)
        return failure(lastError());
    return {};
}

void NewFile::remove() {
    if (path_.empty())
        return;
    // Another user may have put something else under the name meanwhile: that stays.
    struct stat named {};
    if (::lstat(path_.c_str(), &named) == 0 && named.st_dev == device_ && named.st_ino == inode_)
        ::unlink(path_.c_str());
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    path_.clear();
}
