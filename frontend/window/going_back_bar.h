// SPDX-License-Identifier: MIT
// The progress bar of going back, over the window: it appears when the game's replay up to the
// picture shown takes longer than half a second, moves at the pace GoingBackProgress keeps, and
// goes at the replay's end or when the replay was cut short. It blocks no window: the close box,
// Quit and Open of the window still come, and so do they from the bar, which has a Cancel of its
// own.
#pragma once

#include "frontend/window/going_back_progress.h"

#include <QElapsedTimer>
#include <QProgressDialog>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

// What the bar's buttons and keys ask for while it is up.
struct GoingBackCommands {
    std::function<void()> cancel; // Cancel, Escape or the bar's close box
    std::function<void()> quit;   // Ctrl+Q
    std::function<void()> open;   // Ctrl+O
};

class GoingBackBar {
  public:
    // The bar stands over parent, which must outlive this.
    explicit GoingBackBar(QWidget *parent);
    ~GoingBackBar();
    GoingBackBar(const GoingBackBar &) = delete;
    GoingBackBar &operator=(const GoingBackBar &) = delete;

    void setCommands(GoingBackCommands commands) { commands_ = std::move(commands); }

    // After every tick of the replay: the steps run and the step to reach. While the bar is up
    // it lets the events in that came meanwhile.
    void update(std::uint64_t steps, std::uint64_t step);
    void close();
    // The bar's dialog while it exists (made at the first update of a replay), for tests.
    QProgressDialog *dialog() const { return dialog_.get(); }

  private:
    void make();

    QWidget *parent_;
    GoingBackProgress progress_;
    QElapsedTimer clock_;
    GoingBackCommands commands_;
    std::unique_ptr<QProgressDialog> dialog_;
    // Cancel was chosen: the replay stops at the end of its request, the bar stays down.
    bool cancelled_ = false;
};
