// SPDX-License-Identifier: MIT
// The device link over a SOCK_SEQPACKET socket to the driver. An open is granted by a 4-byte
// status packet; a request is one packet out (code, input) and one packet back (status,
// output). Integers travel little-endian, a status of 0 means success. Only a driver of this
// user (or root) behind a socket nobody else can replace gets the frames.
#include "frontend/device/posix_device_link.h"

#include "frontend/device/driver_reply.h"
#include "frontend/device/platform_device_link.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::string_view kLinkPrefix = "\\\\.\\";

std::optional<std::string> absoluteEnvironmentPath(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::string(value);
}

void putWord(std::uint32_t value, std::uint8_t *out) {
    for (std::size_t i = 0; i < kStatusSize; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

bool ownedByUserOrRoot(uid_t owner) {
    return owner == geteuid() || owner == 0;
}

// Why the device folder cannot be trusted, or empty when it can. The runtime folder is the
// session's own and may be a symbolic link to it; it only has to be this user's and closed to
// writers. The fallback in the shared temporary folder must be entirely private and no link.
std::string folderProblem(const std::string &folder, bool isRuntimeFolder) {
    struct stat info {};
    const int looked = isRuntimeFolder ? stat(folder.c_str(), &info) : lstat(folder.c_str(), &info);
    const std::string name = "device folder " + folder;
    if (looked != 0) {
        return name + (errno == ENOENT ? " does not exist" : ": " + std::string(strerror(errno)));
    }
    if (S_ISLNK(info.st_mode)) {
        return name + " is a symbolic link";
    }
    if (!S_ISDIR(info.st_mode)) {
        return name + " is not a directory";
    }
    if (info.st_uid != geteuid()) {
        return name + " belongs to another user";
    }
    if (isRuntimeFolder) {
        if ((info.st_mode & S_IWOTH) != 0) {
            return name + " is writable by others";
        }
        if ((info.st_mode & S_IWGRP) != 0) {
            return name + " is writable by its group";
        }
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return name + " is open to group or others";
    }
    return {};
}

// Why the entry at the socket path is not the user's device, or empty. lstat, so that a link
// planted in the folder never leads to someone else's socket.
std::string socketProblem(const std::string &path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? "no device at " + path : path + ": " + strerror(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return path + " is a symbolic link";
    }
    if (!S_ISSOCK(info.st_mode)) {
        return path + " is not a socket";
    }
    if (!ownedByUserOrRoot(info.st_uid)) {
        return path + " belongs to another user";
    }
    return {};
}

bool peerUserId(int fd, uid_t &uid) {
#if defined(SO_PEERCRED)
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    uid = credentials.uid;
    return true;
#else
    gid_t gid = 0;
    return getpeereid(fd, &uid, &gid) == 0;
#endif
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

std::string goneOr(const char *what) {
    if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) {
        return "the device went away";
    }
    return std::string(what) + ": " + strerror(errno);
}

class PosixDeviceLink final : public DeviceLink {
  public:
    DeviceHandle createFile(const char *path) override {
        const std::optional<std::string> socketPath = deviceSocketPath(path, &lastError_);
        if (!socketPath) {
            return kInvalidDeviceHandle;
        }
        if (lastError_ = socketProblem(*socketPath); !lastError_.empty()) {
            return kInvalidDeviceHandle;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath->c_str(), socketPath->size() + 1);

        // Non-blocking, so that neither a full listen queue nor a silent driver can hold up
        // the caller beyond the reply timeout.
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            lastError_ = std::string("cannot make a socket: ") + strerror(errno);
            return kInvalidDeviceHandle;
        }
        if (!connectTo(fd, address, *socketPath) || !peerIsTrusted(fd, *socketPath) ||
            !receiveReply(fd, nullptr, 0)) {
            close(fd);
            return kInvalidDeviceHandle;
        }
        lastError_.clear();
        return fd;
    }

    bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void *input,
                         std::size_t inputLength, void *output, std::size_t outputLength) override {
        if (handle < 0 || (input == nullptr && inputLength > 0)) {
            return fail("no open device");
        }
        std::uint8_t codeBytes[kStatusSize];
        putWord(code, codeBytes);
        iovec buffers[] = {{codeBytes, kStatusSize}, {const_cast<void *>(input), inputLength}};
        msghdr message{};
        message.msg_iov = buffers;
        message.msg_iovlen = inputLength > 0 ? 2 : 1;
        // MSG_NOSIGNAL: a driver that went away makes the request fail instead of raising
        // SIGPIPE.
        const ssize_t sent = sendmsg(handle, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            return fail(goneOr("cannot send to the device"));
        }
        if (sent != static_cast<ssize_t>(kStatusSize + inputLength)) {
            return fail("the device took part of a request");
        }
        return receiveReply(handle, output, outputLength);
    }

    void closeHandle(DeviceHandle handle) override {
        if (handle >= 0) {
            close(handle);
        }
    }

    std::string lastError() const override { return lastError_; }

  private:
    bool fail(std::string why) {
        lastError_ = std::move(why);
        return false;
    }

    bool connectTo(int fd, const sockaddr_un &address, const std::string &path) {
        if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            return true;
        }
        if (errno == ECONNREFUSED) {
            return fail("nothing answers at " + path);
        }
        if (errno == EAGAIN) {
            return fail("the device at " + path + " takes no more connections");
        }
        return fail("cannot connect to " + path + ": " + strerror(errno));
    }

    bool peerIsTrusted(int fd, const std::string &path) {
        uid_t uid = 0;
        if (!peerUserId(fd, uid)) {
            return fail("cannot tell who runs the device at " + path);
        }
        if (!ownedByUserOrRoot(uid)) {
            return fail("the device at " + path + " is run by another user (uid " +
                        std::to_string(uid) + ")");
        }
        return true;
    }

    // Waits for one packet and reads it as a reply. On a timeout the connection is shut down,
    // since a reply arriving later would be taken for the answer to the next request.
    bool receiveReply(int fd, void *output, std::size_t outputLength) {
        const Wait wait = waitReadable(fd, kDriverReplyTimeoutMs);
        if (wait == Wait::TimedOut) {
            shutdown(fd, SHUT_RDWR);
            return fail(describeNoAnswer());
        }
        if (wait == Wait::Failed) {
            return fail(goneOr("cannot wait for the device"));
        }
        std::vector<std::uint8_t> packet(kStatusSize + (output != nullptr ? outputLength : 0));
        const ssize_t received = recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
        if (received < 0) {
            return fail(goneOr("cannot read the device's reply"));
        }
        if (received == 0) {
            return fail("the device went away");
        }
        const DriverReply reply = readDriverReply(
            {packet.data(), static_cast<std::size_t>(received)},
            {static_cast<std::uint8_t *>(output), output != nullptr ? outputLength : 0});
        return reply.succeeded() || fail(describeFailedReply(reply));
    }

    std::string lastError_;
};

} // namespace

std::optional<std::string> deviceFolder(std::string *whyNot) {
    std::string problem;
    std::string folder;
    if (std::optional<std::string> runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR")) {
        folder = *runtime;
        problem = folderProblem(folder, true);
    } else {
        folder = absoluteEnvironmentPath("TMPDIR").value_or("/tmp") + "/glowtile-" +
                 std::to_string(geteuid());
        problem = folderProblem(folder, false);
    }
    if (!problem.empty()) {
        if (whyNot != nullptr) {
            *whyNot = std::move(problem);
        }
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> deviceSocketPath(const char *devicePath, std::string *whyNot) {
    const auto refuse = [whyNot](std::string why) -> std::optional<std::string> {
        if (whyNot != nullptr) {
            *whyNot = std::move(why);
        }
        return std::nullopt;
    };
    if (devicePath == nullptr) {
        return refuse("no device path");
    }
    const std::string_view path(devicePath);
    const std::string_view name =
        path.starts_with(kLinkPrefix) ? path.substr(kLinkPrefix.size()) : std::string_view();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        return refuse(std::string(path) + " is not a device link");
    }
    std::optional<std::string> socketPath = deviceFolder(whyNot);
    if (!socketPath) {
        return std::nullopt;
    }
    if (socketPath->back() != '/') {
        *socketPath += '/';
    }
    *socketPath += name;
    if (socketPath->size() >= sizeof(sockaddr_un::sun_path)) {
        return refuse("the device path " + *socketPath + " is too long");
    }
    return socketPath;
}

std::unique_ptr<DeviceLink> makePlatformDeviceLink() {
    return std::make_unique<PosixDeviceLink>();
}
