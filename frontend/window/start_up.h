// SPDX-License-Identifier: MIT
// The order of the program's start, apart from the widgets that carry it out: the zoom kept
// from the last run before the window appears, the window on screen and painted before anything
// is loaded or asked, the inputs cleared, then the command line's game or the Open dialog, and
// the pads last, so that nothing they hold is lost. No tick runs before the game's Init: the
// ticks with the handle 0 are those of the Open dialog.
#pragma once

#include <functional>
#include <optional>
#include <string>

// What the start asks of the window and the run.
class StartUpSteps {
  public:
    virtual ~StartUpSteps() = default;
    virtual int largestFittingZoom() const = 0;
    virtual void setZoom(int zoom) = 0;
    // Shows the window and waits (briefly) until it is on screen and painted; a zoom found too
    // large once the window's frame is known is brought down meanwhile.
    virtual void showAndWait() = 0;
    // The window was closed meanwhile (or the run ended otherwise): nothing may be loaded.
    virtual bool ended() const = 0;
    virtual void clearInputs() = 0;
    // No game named: the Open dialog, starting in the current folder.
    virtual void askForGame() = 0;
    // The command line's game, loaded as the first game of the run.
    virtual void loadFirstGame(const std::string &path) = 0;
    // The step timer, held since the run was put together, runs from now on.
    virtual void startTicking() = 0;
};

class StartUp {
  public:
    // savedZoom: the zoom kept from the last run (0 for none); startPads: none without pads.
    StartUp(int savedZoom, std::function<void()> startPads);

    // The Load handler, with the game the command line names (none: the Open dialog asks).
    void run(StartUpSteps &steps, const std::optional<std::string> &gamePath);

  private:
    int savedZoom_;
    std::function<void()> startPads_;
};
