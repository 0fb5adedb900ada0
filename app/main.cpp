// SPDX-License-Identifier: MIT
// Program start: binds the simulation library, then runs the Simulator window until it closes. A
// library in its host starts beside the window, which does not wait for it.
#include "app/command_line.h"
#include "device/display_output.h"
#include "device/platform_device_link.h"
#include "gamepad/game_pad_poller.h"
#include "input/auto_repeat.h"
#include "input/key_map_settings.h"
#include "session/platform_step_timer.h"
#include "session/run_session.h"
#include "session/thread_tick_worker.h"
#include "simlink/library_binding.h"
#include "window/info_box.h"
#include "window/key_mapping.h"
#include "window/keys_dialog.h"
#include "window/library_start.h"
#include "window/qt_open_dialog.h"
#include "window/simulator.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char **argv) {
    // --help and --version are answered before the toolkit starts, so that they work without
    // a display; an unknown option may still be one of Qt's, so that waits.
    if (const CommandLine early = parseCommandLine(argc, argv);
        early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version)
        return answerCommandLine(early, stdout, stderr);

    // QApplication takes its own options out of argv; what remains is the argument text.
    QApplication app(argc, argv);
    // Where the user's configuration (the key map) is kept.
    QCoreApplication::setOrganizationName(QStringLiteral("GLOWtile"));
    QCoreApplication::setApplicationName(QString::fromLatin1(Simulator::kCaption));
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, stdout, stderr); status >= 0)
        return status;
    const std::string &argumentText = commandLine.argumentText;

    const std::string executableDir = QCoreApplication::applicationDirPath().toStdString();
    const auto refuse = [](const std::string &why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        QMessageBox::critical(QApplication::activeWindow(),
                              QString::fromLatin1(Simulator::kCaption),
                              QString::fromLocal8Bit(why.c_str()));
    };
    const LibraryBinding binding = bindSimLibrary(executableDir, true);
    if (!binding.ok) {
        refuse(binding.error);
        return 1;
    }
    // Wine's start overlaps the window's from here on. A host that cannot start ends the
    // program as a missing library does, only later.
    int failed = 0;
    LibraryStart libraryStart(binding, executableDir, [&](const std::string &why) {
        refuse(why);
        failed = 1;
        QCoreApplication::exit(1);
    });

    requestDetectableAutoRepeat();
    const auto deviceLink = makePlatformDeviceLink();
    DisplayOutput deviceOutput(*deviceLink);
    const auto stepTimer = makePlatformStepTimer();
    // Before the session, which uses it until it ends.
    ThreadTickWorker tickWorker;
    RunSession session(binding.functions, *stepTimer);
    // A hosted library computes its ticks in its own process: the window need not wait.
    if (binding.hosted)
        session.setTickWorker(&tickWorker);
    session.addOutput(deviceOutput);
    QtOpenDialog dialog;
    QtInfoBox infoBox;
    // Before the window, which hands the pads' buttons on until it goes.
    GamePadPoller gamePads;
    Simulator simulator(session, deviceOutput, dialog, infoBox);
    simulator.setGamePads(&gamePads);
    KeyMapSettings keyMapSettings;
    QtKeysDialogs keysDialogs;
    KeyMapping keyMapping(session, keysDialogs, keyMapSettings);
    keyMapping.useSavedMap(&simulator);
    simulator.setKeyMapping(&keyMapping);
    libraryStart.attach(session, simulator);
    simulator.load(argumentText);
    // Told while the start-up still waited for the window, before the event loop ran.
    if (failed)
        return failed;
    const int status = app.exec();
    return failed ? failed : status;
}
