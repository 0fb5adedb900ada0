// SPDX-License-Identifier: MIT
// Output files on POSIX: a temporary file from mkstemp renamed into place, or a direct write
// into a pipe or a character device.
#include "standins/sim-standin/asm/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gtasm {

namespace {

// A new file gets the mode an ordinary game file has; a replaced one keeps its own.
constexpr mode_t newFileMode = 0644;
// As many links as the system itself follows in one path.
constexpr int maxLinks = 40;

std::string withReason(const std::string &what, int error) {
    return what + ": " + std::strerror(error);
}

std::string folderOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// False with errno set when not every byte could be written.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) {
            return false;
        }
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        }
    }
    return true;
}

std::string writeIntoStream(int fd, std::span<const std::uint8_t> bytes) {
    std::string problem;
    // Opened without waiting for a reader; the data itself goes out with ordinary blocking
    // writes, so that a slow reader gets all of it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !writeAll(fd, bytes)) {
        problem = withReason("write failed", errno);
    }
    if (::close(fd) != 0 && problem.empty()) {
        problem = withReason("close failed", errno);
    }
    return problem;
}

bool sameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves temp to target only if nothing stands at target, so that nothing that appeared there
// meanwhile is replaced.
int renameIfAbsent(const char *temp, const char *target) {
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without that rename: a hard link fails in the same way on an existing name.
    if (::link(temp, target) != 0) {
        return -1;
    }
    ::unlink(temp);
    return 0;
}

// Writes target through a temporary file in its folder. existing is the regular file that
// stands at target now, or null when there is none.
std::string replaceRegularFile(const std::string &target, const struct stat *existing,
                               std::span<const std::uint8_t> bytes) {
    std::vector<char> temp(target.begin(), target.end());
    const char suffix[] = ".tmpXXXXXX";
    temp.insert(temp.end(), suffix, suffix + sizeof suffix);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return withReason("cannot create a file in " + folderOf(target), errno);
    }
    std::string problem;
    if (!writeAll(fd, bytes)) {
        problem = withReason("write failed", errno);
    }
    // mkstemp creates the file readable by its owner only.
    const mode_t mode = existing != nullptr ? existing->st_mode & 07777 : newFileMode;
    if (problem.empty() && ::fchmod(fd, mode) != 0) {
        problem = withReason("cannot set permissions", errno);
    }
    if (::close(fd) != 0 && problem.empty()) {
        problem = withReason("close failed", errno);
    }
    if (problem.empty() && existing != nullptr) {
        struct stat now {};
        if (::lstat(target.c_str(), &now) != 0 || !S_ISREG(now.st_mode) ||
            !sameFile(now, *existing)) {
            problem = target + " changed while it was written; it is left as it is";
        } else if (std::rename(temp.data(), target.c_str()) != 0) {
            problem = withReason("cannot rename to " + target, errno);
        }
    } else if (problem.empty() && renameIfAbsent(temp.data(), target.c_str()) != 0) {
        problem = errno == EEXIST ? target + " appeared while it was written; it is left as it is"
                                  : withReason("cannot create " + target, errno);
    }
    if (!problem.empty()) {
        ::unlink(temp.data());
    }
    return problem;
}

// The name a chain of symbolic links ends in when its last link points at nothing; a new file
// is made there, which leaves the links in place. Relative links count from their own folder.
std::string endOfLinks(std::string path) {
    for (int i = 0; i < maxLinks; ++i) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::vector<char> target(PATH_MAX);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            return path;
        }
        const std::string link(target.data(), static_cast<std::size_t>(n));
        path = link.starts_with('/') ? link : folderOf(path) + "/" + link;
    }
    return path;
}

} // namespace

std::string writeFileAtomically(const std::string &path, std::span<const std::uint8_t> bytes) {
    if (path.empty()) {
        return "no output file name given";
    }
    // Opens what stands at the name without creating or truncating anything, without waiting
    // for a pipe's reader and without making a terminal this process's own; the kernel follows
    // every link, also those of /proc that name no file (/dev/stdout on a pipe).
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        switch (error) {
        case ENOENT:
            return replaceRegularFile(endOfLinks(path), nullptr, bytes);
        case EISDIR:
            return "is a folder; nothing was written";
        case ENXIO: {
            struct stat status {};
            if (::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
                return "is a pipe that nobody reads; nothing was written";
            }
            return withReason("cannot be written", error);
        }
        default:
            return withReason("cannot be written", error);
        }
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return withReason("cannot be examined", error);
    }
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        return writeIntoStream(fd, bytes);
    }
    ::close(fd);
    if (!S_ISREG(status.st_mode)) {
        return "is neither a regular file, a pipe nor a character device; it is left as it is";
    }
    // The temporary file goes beside the file itself, wherever the links lead, so that the
    // rename replaces that file and leaves every link as it is.
    char *real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return withReason("cannot find the file behind " + path, errno);
    }
    const std::string target = real;
    std::free(real);
    return replaceRegularFile(target, &status, bytes);
}

} // namespace gtasm
