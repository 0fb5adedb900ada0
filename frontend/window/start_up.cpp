// SPDX-License-Identifier: MIT
// The program's start, step by step.
#include "frontend/window/start_up.h"

#include "frontend/window/zoom_fit.h"

StartUp::StartUp(int savedZoom, std::function<void()> startPads)
    : savedZoom_(savedZoom), startPads_(std::move(startPads)) {}

void StartUp::run(StartUpSteps &steps, const std::optional<std::string> &gamePath) {
    // Before the window appears, so that the window manager places the window at its size.
    steps.setZoom(startZoom(savedZoom_, steps.largestFittingZoom()));
    steps.showAndWait();
    if (steps.ended())
        return;
    steps.clearInputs();
    if (gamePath)
        steps.loadFirstGame(*gamePath);
    // The load started the timer; without a game it runs during the Open dialog, with the
    // handle 0, and it goes on at its pace while a library still starts.
    steps.startTicking();
    if (!gamePath)
        steps.askForGame();
    // The dialog may have ended the run (the window closed meanwhile).
    if (startPads_ && !steps.ended())
        startPads_();
}
