// SPDX-License-Identifier: MIT
// The signals that ask a program to stop (SIGTERM, SIGINT, and SIGHUP when its terminal closes
// or its user logs out): while one of these lives, they end the program as Quit does, so that
// a recording running ends with its end line. A second one of them ends the program at once.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

class StopSignals {
  public:
    // With a grace of some seconds (a run without a window): a program that has not ended that
    // long after the first stop signal ends then, with the status 128 + its number, whatever it
    // waits for; and on Windows Ctrl+C, Ctrl+Break and closing the console the program was
    // started from are stop signals too.
    explicit StopSignals(int graceSeconds = 0);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Whether one came; for a loop without an event loop.
    static bool caught();
    // The number of the one that came (SIGINT for Ctrl+C on Windows, SIGBREAK for Ctrl+Break,
    // SIGHUP for a closed console), 0 while none did.
    static int caughtSignal();
    // Runs stop in the event loop when one comes.
    void whenCaught(QObject *context, std::function<void()> stop);

  private:
    QSocketNotifier *notifier_ = nullptr;
};
