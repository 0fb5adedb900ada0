// SPDX-License-Identifier: MIT
// Starting the library's host beside the window.
#include "frontend/window/library_start.h"

#include "frontend/session/run_session.h"
#include "frontend/window/simulator.h"

#include <QMetaObject>

// Starts a pending library host through a task and brings its end back to the GUI thread, where
// hostFinished() clears the window's note and either reports the error or has the run take the
// library. attach() links run and window to a start still under way; with none, or once it has
// finished, it changes nothing.
LibraryStart::LibraryStart(const BoundLibrary &binding,
                           std::function<void(const std::string &why)> failed)
    : failed_(std::move(failed)) {
    if (!binding.hostStarting || !binding.host)
        return;
    note_ = QString::fromStdString(libraryStartNote(binding.host->settings()));
    // done() comes on the starting thread; the run hears of it on the GUI thread.
    start_ = std::make_unique<LibraryStartTask>(binding.host, [this] {
        QMetaObject::invokeMethod(this, &LibraryStart::hostFinished, Qt::QueuedConnection);
    });
}

LibraryStart::~LibraryStart() {
    // Ended before any other member goes, since the task's callback uses this object.
    start_.reset();
}

void LibraryStart::attach(RunSession &session, Simulator &window) {
    if (!start_ || ready_)
        return;
    session_ = &session;
    window_ = &window;
    session.setLibraryStarting();
    window.setLibraryNote(note_);
}

void LibraryStart::hostFinished() {
    ready_ = true;
    if (window_)
        window_->setLibraryNote({});
    const Expected<void, std::string> &result = start_->result();
    if (!result.ok()) {
        failed_(result.error());
        return;
    }
    if (session_)
        session_->takeStartedLibrary();
}
