// SPDX-License-Identifier: MIT
// Fixtures for the device link tests: a private temporary folder, environment variables set
// for the length of a test, and a link wrapper that keeps a display output on the test's thread.
#pragma once

#include "device/device_link.h"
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

// Passes every call to another link and says it returns at once, so that a display output
// over it makes its calls on the test's thread, in the order the test made them.
class CallerThreadLink : public DeviceLink {
  public:
    explicit CallerThreadLink(DeviceLink &link) : link_(link) {}
    DeviceHandle createFile(const char *path) override { return link_.createFile(path); }
    bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void *input,
                         std::size_t inputLength, void *output, std::size_t outputLength) override {
        return link_.deviceIoControl(handle, code, input, inputLength, output, outputLength);
    }
    void closeHandle(DeviceHandle handle) override { link_.closeHandle(handle); }
    std::string lastError() const override { return link_.lastError(); }
    bool returnsAtOnce() const override { return true; }

  private:
    DeviceLink &link_;
};
