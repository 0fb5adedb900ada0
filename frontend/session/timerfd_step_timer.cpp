// SPDX-License-Identifier: MIT
// The step timer on a Linux timerfd.
#include "frontend/session/timerfd_step_timer.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdint>

#include <sys/timerfd.h>
#include <unistd.h>

TimerFdStepTimer::TimerFdStepTimer()
    : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (fd_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readExpiry(); });
}

TimerFdStepTimer::~TimerFdStepTimer() {
    notifier_.reset();
    if (fd_ >= 0)
        close(fd_);
}

void TimerFdStepTimer::arm(const TickPace::Arm &arm) {
    if (fd_ < 0)
        return;
    // Repeating at the period after the first expiry; all zero disarms, so a first expiry of
    // zero is made the shortest there is.
    const auto first = std::max(arm.first, std::chrono::nanoseconds(arm.periodMs ? 1 : 0));
    const timespec every{arm.periodMs / 1000, long(arm.periodMs % 1000) * 1000000L};
    const timespec after{static_cast<time_t>(first.count() / 1000000000),
                         static_cast<long>(first.count() % 1000000000)};
    const itimerspec spec{every, after};
    timerfd_settime(fd_, 0, &spec, nullptr);
}

void TimerFdStepTimer::readExpiry() {
    // Setting the timer anew forgets expiries not read yet, so a stop or restart between the
    // expiry and this notification leaves nothing to read and no tick.
    std::uint64_t expiries = 0;
    if (read(fd_, &expiries, sizeof expiries) != sizeof expiries)
        return;
    expired();
}
