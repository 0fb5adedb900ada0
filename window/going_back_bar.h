// SPDX-License-Identifier: MIT
// The progress bar of going back, over the window: it appears when the game's replay up to the
// picture shown takes longer than half a second, moves at the pace GoingBackProgress keeps, and
// goes at the replay's end or when the replay was cut short.
#pragma once

#include "window/going_back_progress.h"

#include <QElapsedTimer>
#include <QProgressDialog>

#include <cstdint>
#include <memory>

class QWidget;

class GoingBackBar {
  public:
    // The bar is modal to parent, which must outlive this.
    explicit GoingBackBar(QWidget *parent);

    // After every tick of the replay: the steps run and the step to reach.
    void update(std::uint64_t steps, std::uint64_t step);
    void close();

  private:
    QWidget *parent_;
    GoingBackProgress progress_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
};
