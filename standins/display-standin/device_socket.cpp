// SPDX-License-Identifier: MIT
// Setting up and removing the device socket.
#include "standins/display-standin/device_socket.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace standin {

namespace {

constexpr int kBacklog = 16;

bool makeAddress(const std::string &path, sockaddr_un &address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

enum class Probe { Answered, Stale, Absent };

Probe probe(const sockaddr_un &address) {
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return Probe::Absent;
    }
    const int result = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int error = errno;
    close(fd);
    // EAGAIN: the listen queue is full, so someone is listening.
    if (result == 0 || error == EAGAIN) {
        return Probe::Answered;
    }
    return error == ECONNREFUSED ? Probe::Stale : Probe::Absent;
}

std::string describe(const std::string &what, const std::string &path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Clears the way for a new socket at path: fine when nothing is there, a stale socket is
// removed, anything else stops the start.
bool replaceStale(const std::string &path, const sockaddr_un &address, std::string &error) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return true;
    }
    if (!S_ISSOCK(info.st_mode)) {
        error = path + " exists and is not a socket; leaving it alone";
        return false;
    }
    switch (probe(address)) {
    case Probe::Answered:
        error = "another display stand-in is already listening on " + path;
        return false;
    case Probe::Stale:
        unlink(path.c_str());
        break;
    case Probe::Absent:
        break;
    }
    return true;
}

} // namespace

bool DeviceSocket::listenOn(const std::string &path, std::string &error) {
    // The socket is bound and listening under a private name first, then linked to its real
    // name: once the real name exists, connections to it are accepted, and a stale socket it
    // replaces never shares its inode.
    const std::size_t nameStart = path.rfind('/') + 1;
    const std::string staging = path.substr(0, nameStart) + ".staging-" + std::to_string(getpid()) +
                                "-" + path.substr(nameStart);
    sockaddr_un address{};
    sockaddr_un stagingAddress{};
    if (!makeAddress(path, address) || !makeAddress(staging, stagingAddress)) {
        error = "the socket path " + staging + " is too long";
        return false;
    }
    unlink(staging.c_str());
    fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        error = describe("cannot create a socket for", path);
        return false;
    }
    const mode_t oldMask = umask(0177);
    const bool bound =
        bind(fd_, reinterpret_cast<const sockaddr *>(&stagingAddress), sizeof stagingAddress) == 0;
    umask(oldMask);
    if (!bound) {
        error = describe("cannot bind", staging);
        remove();
        return false;
    }

    bool ready = listen(fd_, kBacklog) == 0;
    if (!ready) {
        error = describe("cannot listen on", staging);
    } else if (replaceStale(path, address, error)) {
        ready = link(staging.c_str(), path.c_str()) == 0;
        if (!ready) {
            error = errno == EEXIST ? "another display stand-in has just started on " + path
                                    : describe("cannot create", path);
        }
    } else {
        ready = false;
    }
    unlink(staging.c_str());
    struct stat info {};
    if (ready && lstat(path.c_str(), &info) != 0) {
        error = describe("cannot find", path);
        ready = false;
    }
    if (!ready) {
        remove();
        return false;
    }
    path_ = path;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

void DeviceSocket::remove() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!path_.empty()) {
        struct stat info {};
        if (lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) {
            unlink(path_.c_str());
        }
        path_.clear();
    }
}

} // namespace standin
