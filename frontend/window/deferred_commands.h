// SPDX-License-Identifier: MIT
// The commands that wait while the library is busy: Output/GLOWtile and Help/Info come after a
// hosted tick on the worker, or after a call still running on this thread (the library's own
// message loop), as they would between ticks.
#pragma once

#include <QString>

#include <functional>

class DisplayOutput;
class RunSession;

class DeferredCommands {
  public:
    // Everything given must outlive this.
    DeferredCommands(RunSession &session, DisplayOutput &deviceOutput);

    // Output/GLOWtile: the device output switched on or off once no call runs, so that a tick's
    // pictures go where the output stood when it began; toggled hears it then.
    void toggleDeviceOutput(std::function<void()> toggled);
    // Help/Info: the box's text, with the library's info asked once no call runs; documents:
    // where the documents of the copy that runs are, when known.
    void showInfo(const QString &documents, std::function<void(const QString &text)> show);

  private:
    RunSession &session_;
    DisplayOutput &deviceOutput_;
};
