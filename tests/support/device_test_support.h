// SPDX-License-Identifier: MIT
// Fixtures for the device link tests: a private temporary folder, environment variables set
// for the length of a test, and a check for leaked descriptors.
#pragma once

#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// Sets (or with nullopt unsets) one environment variable and restores it afterwards.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char *name, const std::optional<std::string> &value) : name_(name) {
        if (const char *old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnvironment() { set(old_); }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

  private:
    void set(const std::optional<std::string> &value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

    const char *name_;
    std::optional<std::string> old_;
};

// The descriptor the next open would get: unchanged across a call means it leaked none.
inline int nextFreeDescriptor() {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(fd);
    return fd;
}
