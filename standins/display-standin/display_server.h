// SPDX-License-Identifier: MIT
// The stand-in's device: grants one open at a time, answers requests, shows every completed
// frame in the terminal and records the frames it receives.
#pragma once

#include "standins/display-standin/device_protocol.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ostream>

namespace standin {

struct ServerCounts {
    unsigned frames = 0;
    unsigned endOfFrames = 0;
    unsigned refusedRequests = 0;
    unsigned opens = 0;
};

class DisplayServer {
  public:
    // listenFd: a listening, non-blocking socket. terminal: where frames are drawn, or null for
    // none. record: receives every accepted frame's 260 bytes, or null.
    DisplayServer(int listenFd, std::FILE *terminal, std::ostream *record)
        : listenFd_(listenFd), terminal_(terminal), record_(record) {}
    ~DisplayServer();
    DisplayServer(const DisplayServer &) = delete;
    DisplayServer &operator=(const DisplayServer &) = delete;

    // Serves until stop is set; wakeFd becomes readable when it is.
    void run(const volatile std::sig_atomic_t &stop, int wakeFd);

    const ServerCounts &counts() const { return counts_; }

    // Holds every answer to a request back this long, like a slow driver (opens are answered
    // at once). For trying the front end against a slow device.
    void setReplyDelay(std::chrono::milliseconds delay) { replyDelay_ = delay; }

  private:
    using Clock = std::chrono::steady_clock;

    void acceptConnections();
    // Answers every request waiting on the open connection; ends the open when the peer is
    // gone.
    void serveClient();
    void answer(const std::uint8_t *packet, std::size_t length);
    void endOpen();
    int drawTimeoutMs() const;
    void draw();

    int listenFd_;
    int clientFd_ = -1;
    std::FILE *terminal_;
    std::ostream *record_;
    ServerCounts counts_;
    Frame latest_{};
    Frame completed_{};
    bool drawPending_ = false;
    bool drewAny_ = false;
    Clock::time_point lastDraw_{};
    std::chrono::milliseconds replyDelay_{0};
};

} // namespace standin
