// SPDX-License-Identifier: MIT
// Program start: binds the simulation library, then runs the Simulator window until it closes.
#include "app/command_line.h"
#include "app/console_answer.h"
#include "device/display_output.h"
#include "device/platform_device_link.h"
#include "gamepad/game_pad_poller.h"
#include "input/auto_repeat.h"
#include "input/key_map_settings.h"
#include "session/platform_step_timer.h"
#include "session/run_session.h"
#include "simlink/library_binding.h"
#include "window/info_box.h"
#include "window/key_mapping.h"
#include "window/keys_dialog.h"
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
        return answerCommandLine(early, Simulator::kCaption);

    // QApplication takes its own options out of argv; what remains is the argument text.
    QApplication app(argc, argv);
    // Where the user's configuration (the key map) is kept.
    QCoreApplication::setOrganizationName(QStringLiteral("GLOWtile"));
    QCoreApplication::setApplicationName(QString::fromLatin1(Simulator::kCaption));
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, Simulator::kCaption); status >= 0)
        return status;
    const std::string &argumentText = commandLine.argumentText;

    const LibraryBinding binding =
        bindSimLibrary(QCoreApplication::applicationDirPath().toStdString());
    if (!binding.ok) {
        std::fprintf(stderr, "%s\n", binding.error.c_str());
        QMessageBox::critical(nullptr, QString::fromLatin1(Simulator::kCaption),
                              QString::fromLocal8Bit(binding.error.c_str()));
        return 1;
    }

    requestDetectableAutoRepeat();
    const auto deviceLink = makePlatformDeviceLink();
    DisplayOutput deviceOutput(*deviceLink);
    const auto stepTimer = makePlatformStepTimer();
    RunSession session(binding.functions, *stepTimer);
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
    simulator.load(argumentText);
    return app.exec();
}
