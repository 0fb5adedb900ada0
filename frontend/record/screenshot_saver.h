// SPDX-License-Identifier: MIT
// Saves the LED panel as PNG pictures: one at the window's size, one larger for web pages and
// chats.
#pragma once

#include "base/expected.h"
#include "frontend/record/new_file.h"
#include "frontend/record/panel_raster.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

class ScreenshotSaver {
  public:
    // Three times the window's size: wider than most page columns and chat previews, so they
    // show it scaled down, which keeps the circles round and sharp, where a 1x picture scaled up
    // turns blurred.
    static constexpr int kLargeScale = 3;

    using Clock = std::function<QDateTime()>;
    // The files are written to disk, which must outlive the saver.
    explicit ScreenshotSaver(Clock now = &QDateTime::currentDateTime, Disk &disk = Disk::real());

    // Writes <game>-<time>.png and <game>-<time>@3x.png into folder, named after the game file
    // (see captureStem()), and returns their paths, the 1x file first, or why they could not be
    // written. On failure neither file is left behind.
    Expected<QStringList, QString> save(const LedColours &colours, const QString &folder,
                                        const QString &gamePath = QString());

  private:
    Clock now_;
    Disk &disk_;
};
