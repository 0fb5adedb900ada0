// SPDX-License-Identifier: MIT
// Runs a list of steps one after another on a timer, as a person or a slow program would act
// on a file: the event loop keeps running between them.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

class Steps : public QObject {
  public:
    Steps(std::chrono::milliseconds apart, std::vector<std::function<void()>> steps)
        : steps_(std::move(steps)) {
        timer_.setInterval(apart);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (next_ < steps_.size())
                steps_[next_++]();
            if (next_ == steps_.size())
                timer_.stop();
        });
        timer_.start();
    }
    bool done() const { return next_ == steps_.size(); }

  private:
    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
};
