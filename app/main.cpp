// SPDX-License-Identifier: MIT
// Program start: binds the simulation library, then runs the Simulator window until it closes. A
// library in its host starts beside the window, which does not wait for it.
#include "app/command_line.h"
#include "app/program.h"
#include "app/toolkit_options.h"
#include "gamepad/game_pad_poller.h"
#include "input/auto_repeat.h"
#include "input/key_map_settings.h"
#include "session/thread_tick_worker.h"
#include "simlink/library_binding.h"
#include "window/library_start.h"
#include "window/simulator.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    // Help, the version and an unknown option are answered before the toolkit starts, so that
    // they work without a display; Qt's own options are known and left to Qt.
    std::vector<char *> ours = withoutToolkitOptions(argc, argv);
    if (const CommandLine early = parseCommandLine(static_cast<int>(ours.size()), ours.data());
        early.action != CommandLine::Action::Run)
        return answerCommandLine(early, stdout, stderr);

    // QApplication takes its own options out of argv; what remains is the argument text.
    QApplication app(argc, argv);
    // Where the user's configuration (the key map) is kept.
    QCoreApplication::setOrganizationName(QStringLiteral("GLOWtile"));
    QCoreApplication::setApplicationName(QString::fromLatin1(Simulator::kCaption));
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, stdout, stderr); status >= 0)
        return status;

    const std::string executableDir = QCoreApplication::applicationDirPath().toStdString();
    const auto refuse = [](const std::string &why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        QMessageBox::critical(QApplication::activeWindow(),
                              QString::fromLatin1(Simulator::kCaption),
                              QString::fromLocal8Bit(why.c_str()));
    };
    const LibraryBinding binding = bindSimLibrary(executableDir, true);
    if (!binding.ok()) {
        refuse(binding.error());
        return 1;
    }
    // Wine's start overlaps the window's from here on. A host that cannot start ends the
    // program as a missing library does, only later.
    int failed = 0;
    LibraryStart libraryStart(*binding, executableDir, [&](const std::string &why) {
        refuse(why);
        failed = 1;
        QCoreApplication::exit(1);
    });

    requestDetectableAutoRepeat();
    // Before the program, which hands the pads' buttons on until it goes.
    GamePadPoller gamePads;
    KeyMapSettings keyMapSettings;
    // A hosted library computes its ticks in its own process: the window need not wait.
    ThreadTickWorker tickWorker;
    Program program(binding->functions, {.keyMapSettings = &keyMapSettings,
                                         .gamePads = &gamePads,
                                         .tickWorker = binding->hosted ? &tickWorker : nullptr});
    libraryStart.attach(program.session(), program.window());
    program.start(commandLine.argumentText);
    // Told while the start-up still waited for the window, before the event loop ran.
    if (failed)
        return failed;
    const int status = app.exec();
    return failed ? failed : status;
}
