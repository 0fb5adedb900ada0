// SPDX-License-Identifier: MIT
// The listening socket the front end's device link connects to.
#pragma once

#include <string>

#include <sys/types.h>

namespace standin {

class DeviceSocket {
  public:
    DeviceSocket() = default;
    ~DeviceSocket() { remove(); }
    DeviceSocket(const DeviceSocket &) = delete;
    DeviceSocket &operator=(const DeviceSocket &) = delete;

    // Listens on path (mode 0600). A stale socket file left by a stand-in that was killed is
    // replaced; the start fails if another stand-in answers there or path is not a socket.
    // On failure returns false and sets error.
    bool listenOn(const std::string &path, std::string &error);
    // Stops listening and removes the socket file if it is still this one.
    void remove();

    int fd() const { return fd_; }

  private:
    int fd_ = -1;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace standin
