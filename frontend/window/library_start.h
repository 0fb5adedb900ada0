// SPDX-License-Identifier: MIT
// The window comes before the library when the library runs in its host: the host starts on a
// thread of its own while the window is made and shown, the window says so meanwhile, and the
// run takes the library (and the game waiting for it) once the host is ready.
#pragma once

#include "frontend/simlink/hosted_binding.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class RunSession;
class Simulator;

class LibraryStart : public QObject {
  public:
    // For a binding whose host is pending, starts it at once; otherwise does nothing. failed()
    // gets the binding's message when the host cannot be started.
    LibraryStart(const BoundLibrary &binding, std::function<void(const std::string &why)> failed);
    // A start still under way is ended, its host stopped: Quit need not wait for Wine.
    ~LibraryStart() override;

    // The run and the window that wait for the library: the run holds its loads and keys, the
    // window shows what is starting. Before the window is shown.
    void attach(RunSession &session, Simulator &window);
    bool starting() const { return start_ != nullptr && !ready_; }

  private:
    void hostFinished();

    std::function<void(const std::string &)> failed_;
    std::unique_ptr<LibraryStartTask> start_;
    QString note_;
    RunSession *session_ = nullptr;
    Simulator *window_ = nullptr;
    bool ready_ = false;
};
