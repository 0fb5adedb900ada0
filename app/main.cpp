// SPDX-License-Identifier: MIT
// Program start: binds the simulation library, then runs the Simulator window until it closes,
// or plays a recording back without any window.
#include "app/command_line.h"
#include "device/display_output.h"
#include "device/platform_device_link.h"
#include "gamepad/game_pad_poller.h"
#include "input/auto_repeat.h"
#include "input/key_map_settings.h"
#include "replay/headless_replay.h"
#include "replay/named_output.h"
#include "replay/replay_loading.h"
#include "replay/replay_options.h"
#include "replay/replay_script.h"
#include "session/platform_step_timer.h"
#include "session/run_session.h"
#include "simlink/library_binding.h"
#include "window/argument_text.h"
#include "window/info_box.h"
#include "window/key_mapping.h"
#include "window/keys_dialog.h"
#include "window/qt_open_dialog.h"
#include "window/simulator.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

// The path the argument text names, or empty for none.
std::string gamePathOf(const std::string &argumentText) {
    return argumentText.empty() ? std::string() : gamePathFromArgumentText(argumentText);
}

// No window and no display: a core application is all that a playback needs.
int runHeadless(const ReplayOptions &options, int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, stdout, stderr); status >= 0)
        return status;
    const LibraryBinding binding =
        bindSimLibrary(QCoreApplication::applicationDirPath().toStdString());
    if (!binding.ok) {
        std::fprintf(stderr, "%s\n", binding.error.c_str());
        return 1;
    }
    HeadlessReplay replay(binding.functions, options);
    return replay.run(gamePathOf(commandLine.argumentText), stdout, stderr);
}

} // namespace

int main(int argc, char **argv) {
    const ReplayOptions replayOptions = takeReplayOptions(argc, argv);
    // --help and --version are answered before the toolkit starts, so that they work without
    // a display; an unknown option may still be one of Qt's, so that waits.
    if (const CommandLine early = parseCommandLine(argc, argv);
        early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version)
        return answerCommandLine(early, stdout, stderr);
    if (!replayOptions.error.empty()) {
        std::fprintf(stderr, "glowtile-simulator: %s\n%s", replayOptions.error.c_str(),
                     usageText().c_str());
        return 2;
    }
    if (replayOptions.headless)
        return runHeadless(replayOptions, argc, argv);

    // QApplication takes its own options out of argv; what remains is the argument text.
    QApplication app(argc, argv);
    // Where the user's configuration (the key map) is kept.
    QCoreApplication::setOrganizationName(QStringLiteral("GLOWtile"));
    QCoreApplication::setApplicationName(QString::fromLatin1(Simulator::kCaption));
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, stdout, stderr); status >= 0)
        return status;
    std::string argumentText = commandLine.argumentText;

    // A playback starts from the game's Init: its recording and its game are checked first.
    LoadedReplay playback;
    if (replayOptions.replay) {
        playback = loadReplay(QString::fromLocal8Bit(replayOptions.replay->c_str()),
                              gamePathOf(argumentText), replayOptions.force);
        if (!playback.replay) {
            std::fprintf(stderr, "glowtile-simulator: %s\n",
                         playback.error.toLocal8Bit().constData());
            QMessageBox::critical(nullptr, QString::fromLatin1(Simulator::kCaption),
                                  playback.error);
            return 2;
        }
        // In quotes, so that the start-up takes the path exactly as found.
        argumentText = "\"" + playback.gamePath + "\"";
    }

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
    std::unique_ptr<ReplayScript> script;
    if (playback.replay) {
        script = std::make_unique<ReplayScript>(*playback.replay);
        session.playScript(script.get());
    }
    if (replayOptions.recordInputs) {
        NewFile file;
        QString error;
        if (!createNamedOutput(QString::fromLocal8Bit(replayOptions.recordInputs->c_str()), file,
                               error)) {
            std::fprintf(stderr, "glowtile-simulator: %s\n", error.toLocal8Bit().constData());
            QMessageBox::critical(nullptr, QString::fromLatin1(Simulator::kCaption), error);
            return 2;
        }
        simulator.recordInputsFromStart(std::move(file));
    }
    simulator.load(argumentText);
    return app.exec();
}
