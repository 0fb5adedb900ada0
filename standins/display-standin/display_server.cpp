// SPDX-License-Identifier: MIT
// The stand-in's poll loop and its handling of opens, requests and drawing.
#include "standins/display-standin/display_server.h"

#include "standins/display-standin/terminal_picture.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace standin {

namespace {

// The terminal is redrawn at most this often; the latest completed frame wins.
constexpr auto kDrawInterval = std::chrono::microseconds(1'000'000 / 60);
// Requests answered before signals, new connections and drawing get their turn again.
constexpr unsigned kMaxRequestsAtOnce = 64;

bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == geteuid();
}

bool sendStatus(int fd, std::uint32_t status) {
    std::uint8_t packet[kWordSize];
    putWord(status, packet);
    return send(fd, packet, sizeof packet, MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(sizeof packet);
}

} // namespace

DisplayServer::~DisplayServer() {
    endOpen();
}

void DisplayServer::run(const volatile std::sig_atomic_t &stop, int wakeFd) {
    while (stop == 0) {
        pollfd entries[] = {{clientFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(entries, 3, drawTimeoutMs()) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("glowtile-display: poll");
            break;
        }
        if (clientFd_ >= 0 && entries[0].revents != 0) {
            serveClient();
        }
        if (entries[1].revents != 0) {
            acceptConnections();
        }
        if (drawPending_ && drawTimeoutMs() == 0) {
            draw();
        }
    }
    if (drawPending_) {
        draw();
    }
    if (drewAny_) {
        std::fputs("\x1b[?25h", terminal_);
        std::fflush(terminal_);
    }
    if (record_ != nullptr) {
        record_->flush();
    }
}

void DisplayServer::acceptConnections() {
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        if (!peerIsThisUser(fd)) {
            close(fd);
            continue;
        }
        // The device allows one open at a time. The open peer may have just closed without
        // this loop having noticed yet: catch up on it before deciding.
        if (clientFd_ >= 0) {
            serveClient();
        }
        if (clientFd_ >= 0) {
            sendStatus(fd, kStatusBusy);
            close(fd);
            continue;
        }
        if (sendStatus(fd, kStatusSuccess)) {
            clientFd_ = fd;
            ++counts_.opens;
        } else {
            close(fd);
        }
    }
}

void DisplayServer::serveClient() {
    // One byte more than the longest valid request shows a request that is too long.
    std::uint8_t packet[kWordSize + kFrameSize + 1];
    for (unsigned served = 0; served < kMaxRequestsAtOnce; ++served) {
        iovec buffer{packet, sizeof packet};
        msghdr message{};
        message.msg_iov = &buffer;
        message.msg_iovlen = 1;
        const ssize_t received = recvmsg(clientFd_, &message, MSG_DONTWAIT);
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        }
        // An end of stream reads as 0 bytes; no request is that short.
        if (received <= 0) {
            endOpen();
            return;
        }
        answer(packet, static_cast<std::size_t>(received));
        if (clientFd_ < 0) {
            return;
        }
    }
}

void DisplayServer::answer(const std::uint8_t *packet, std::size_t length) {
    const Answer reply = answerRequest(packet, length);
    switch (reply.kind) {
    case RequestKind::Frame:
        std::copy_n(packet + kWordSize, kFrameSize, latest_.begin());
        ++counts_.frames;
        if (record_ != nullptr) {
            record_->write(reinterpret_cast<const char *>(latest_.data()), kFrameSize);
        }
        break;
    case RequestKind::EndOfFrame:
        ++counts_.endOfFrames;
        completed_ = latest_;
        drawPending_ = terminal_ != nullptr;
        break;
    case RequestKind::Refused:
        ++counts_.refusedRequests;
        break;
    }
    if (replyDelay_.count() > 0) {
        std::this_thread::sleep_for(replyDelay_);
    }
    if (!sendStatus(clientFd_, reply.status)) {
        endOpen();
    }
}

void DisplayServer::endOpen() {
    if (clientFd_ >= 0) {
        close(clientFd_);
        clientFd_ = -1;
    }
}

int DisplayServer::drawTimeoutMs() const {
    if (!drawPending_) {
        return -1;
    }
    const auto left = lastDraw_ + kDrawInterval - Clock::now();
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(
        0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

void DisplayServer::draw() {
    if (!drewAny_) {
        // Clear the screen and hide the cursor once, before the first picture.
        std::fputs("\x1b[2J\x1b[?25l", terminal_);
        drewAny_ = true;
    }
    const std::string text = renderFrame(completed_);
    std::fwrite(text.data(), 1, text.size(), terminal_);
    std::fflush(terminal_);
    drawPending_ = false;
    lastDraw_ = Clock::now();
}

} // namespace standin
