// SPDX-License-Identifier: MIT
// The stop signals on POSIX: the handler only notes the signal and writes a byte to a pipe,
// which the event loop reads.
#include "app/stop_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t gCaught = 0;
int gPipe[2] = {-1, -1};
unsigned gGraceSeconds = 0;

extern "C" void noteSignal(int signal) {
    if (gCaught) {
        // Asked twice: the program does not wait for anything any more.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gCaught = signal;
    if (gGraceSeconds > 0)
        ::alarm(gGraceSeconds);
    const char byte = 1;
    const int saved = errno;
    if (gPipe[1] >= 0) [[maybe_unused]]
        const auto written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

// The grace is over: whatever the program waits for (a call that does not return, a file that
// does not open), it ends now.
extern "C" void endAfterGrace(int) {
    ::_exit(128 + int(gCaught));
}

} // namespace

StopSignals::StopSignals(int graceSeconds) {
    if (::pipe(gPipe) == 0)
        for (int fd : gPipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    gGraceSeconds = graceSeconds > 0 ? unsigned(graceSeconds) : 0;
    if (gGraceSeconds > 0) {
        struct sigaction grace {};
        grace.sa_handler = endAfterGrace;
        sigemptyset(&grace.sa_mask);
        ::sigaction(SIGALRM, &grace, nullptr);
    }
}

StopSignals::~StopSignals() {
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    if (gGraceSeconds > 0) {
        ::alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    delete notifier_;
    for (int &fd : gPipe)
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
}

bool StopSignals::caught() {
    return gCaught != 0;
}

int StopSignals::caughtSignal() {
    return int(gCaught);
}

void StopSignals::whenCaught(QObject *context, std::function<void()> stop) {
    if (gPipe[0] < 0)
        return;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, context, [stop = std::move(stop)] {
        char byte;
        while (::read(gPipe[0], &byte, 1) > 0) {
        }
        stop();
    });
}
