// SPDX-License-Identifier: MIT
// The device link over a SOCK_SEQPACKET socket to the driver. An open is granted by a 4-byte
// status packet; a request is one packet out (code, input) and one packet back (status,
// output). Integers travel little-endian, a status of 0 means success.
#include "device/posix_device_link.h"

#include "device/platform_device_link.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::string_view kLinkPrefix = "\\\\.\\";
constexpr std::size_t kWordSize = 4;

std::optional<std::string> absoluteEnvironmentPath(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::string(value);
}

void putWord(std::uint32_t value, std::uint8_t *out) {
    for (std::size_t i = 0; i < kWordSize; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t getWord(const std::uint8_t *in) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < kWordSize; ++i) {
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    }
    return value;
}

enum class Wait { Readable, TimedOut, Failed };

Wait waitReadable(int fd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready > 0) {
            return Wait::Readable;
        }
        if (ready == 0) {
            return Wait::TimedOut;
        }
        if (errno != EINTR) {
            return Wait::Failed;
        }
    }
}

// Receives one packet into the given buffers. Returns its length (clipped to the buffers), or -1
// when none came: on a timeout the connection is shut down, since a reply arriving later would
// be taken for the answer to the next request.
ssize_t receivePacket(int fd, iovec *buffers, std::size_t bufferCount) {
    const Wait wait = waitReadable(fd, kDriverReplyTimeoutMs);
    if (wait != Wait::Readable) {
        if (wait == Wait::TimedOut) {
            shutdown(fd, SHUT_RDWR);
        }
        return -1;
    }
    msghdr message{};
    message.msg_iov = buffers;
    message.msg_iovlen = bufferCount;
    return recvmsg(fd, &message, MSG_DONTWAIT);
}

bool receiveSuccess(int fd, void *output, std::size_t outputLength) {
    std::uint8_t status[kWordSize];
    iovec buffers[] = {{status, kWordSize}, {output, outputLength}};
    const std::size_t bufferCount = output != nullptr && outputLength > 0 ? 2 : 1;
    const ssize_t received = receivePacket(fd, buffers, bufferCount);
    return received >= static_cast<ssize_t>(kWordSize) && getWord(status) == 0;
}

class PosixDeviceLink final : public DeviceLink {
  public:
    DeviceHandle createFile(const char *path) override {
        const std::optional<std::string> socketPath = deviceSocketPath(path);
        if (!socketPath) {
            return kInvalidDeviceHandle;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath->c_str(), socketPath->size() + 1);

        // Non-blocking, so that neither a full listen queue nor a silent driver can hold up
        // the caller beyond the reply timeout.
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return kInvalidDeviceHandle;
        }
        if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            !receiveSuccess(fd, nullptr, 0)) {
            close(fd);
            return kInvalidDeviceHandle;
        }
        return fd;
    }

    bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void *input,
                         std::size_t inputLength, void *output, std::size_t outputLength) override {
        if (handle < 0 || (input == nullptr && inputLength > 0)) {
            return false;
        }
        std::uint8_t codeBytes[kWordSize];
        putWord(code, codeBytes);
        iovec buffers[] = {{codeBytes, kWordSize}, {const_cast<void *>(input), inputLength}};
        msghdr message{};
        message.msg_iov = buffers;
        message.msg_iovlen = inputLength > 0 ? 2 : 1;
        // MSG_NOSIGNAL: a driver that went away makes the request fail instead of raising
        // SIGPIPE.
        const ssize_t sent = sendmsg(handle, &message, MSG_NOSIGNAL);
        if (sent != static_cast<ssize_t>(kWordSize + inputLength)) {
            return false;
        }
        return receiveSuccess(handle, output, outputLength);
    }

    void closeHandle(DeviceHandle handle) override {
        if (handle >= 0) {
            close(handle);
        }
    }
};

} // namespace

std::optional<std::string> deviceFolder() {
    if (std::optional<std::string> runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR")) {
        return runtime;
    }
    std::string folder = absoluteEnvironmentPath("TMPDIR").value_or("/tmp");
    folder += "/glowtile-" + std::to_string(geteuid());
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> deviceSocketPath(const char *devicePath) {
    if (devicePath == nullptr) {
        return std::nullopt;
    }
    const std::string_view path(devicePath);
    if (!path.starts_with(kLinkPrefix)) {
        return std::nullopt;
    }
    const std::string_view name = path.substr(kLinkPrefix.size());
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<std::string> socketPath = deviceFolder();
    if (!socketPath) {
        return std::nullopt;
    }
    if (socketPath->back() != '/') {
        *socketPath += '/';
    }
    *socketPath += name;
    if (socketPath->size() >= sizeof(sockaddr_un::sun_path)) {
        return std::nullopt;
    }
    return socketPath;
}

std::unique_ptr<DeviceLink> makePlatformDeviceLink() {
    return std::make_unique<PosixDeviceLink>();
}
