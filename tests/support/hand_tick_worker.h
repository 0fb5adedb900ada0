// SPDX-License-Identifier: MIT
// A tick worker whose calls complete when the test says, one at a time as the program's: a
// hosted library's tick, Init or Exit waits there until complete().
#pragma once

#include "frontend/session/tick_worker.h"

#include <QTest>

#include <functional>
#include <utility>

class HandTickWorker : public TickWorker {
  public:
    void run(std::function<void()> work, std::function<void()> done) override {
        QVERIFY(!done_); // never two at once
        work_ = std::move(work);
        done_ = std::move(done);
    }
    void finish() override { complete(); }

    // A call waits to be completed.
    bool busy() const { return bool(done_); }
    // The call, as the worker's thread would make it, then its end here.
    void complete() {
        if (auto work = std::exchange(work_, {}))
            work();
        if (auto done = std::exchange(done_, {}))
            done();
    }

  private:
    std::function<void()> work_;
    std::function<void()> done_;
};
