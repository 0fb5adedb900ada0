// SPDX-License-Identifier: MIT
// Program start: binds the simulation library, then runs the Simulator window until it closes.
#include "app/command_line.h"
#include "app/program.h"
#include "app/toolkit_options.h"
#include "gamepad/game_pad_poller.h"
#include "gamepad/pad_map_settings.h"
#include "input/auto_repeat.h"
#include "input/key_map_settings.h"
#include "simlink/library_binding.h"
#include "window/simulator.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include <cstdio>
#include <memory>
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
    // Where the user's configuration (keys, pad buttons, recent games, ...) is kept.
    QCoreApplication::setOrganizationName(QStringLiteral("GLOWtile"));
    QCoreApplication::setApplicationName(QString::fromLatin1(Simulator::kCaption));
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, stdout, stderr); status >= 0)
        return status;

    const LibraryBinding binding =
        bindSimLibrary(QCoreApplication::applicationDirPath().toStdString());
    if (!binding.ok()) {
        std::fprintf(stderr, "%s\n", binding.error().c_str());
        QMessageBox::critical(nullptr, QString::fromLatin1(Simulator::kCaption),
                              QString::fromLocal8Bit(binding.error().c_str()));
        return 1;
    }

    requestDetectableAutoRepeat();
    // Before the program, which hands the pads' buttons on until it goes.
    GamePadPoller gamePads;
    KeyMapSettings keyMapSettings;
    PadMapSettings padMapSettings;
    // The recent games, the zoom and a chosen picture folder, in the same file as the keys. A
    // name that leads to anything but a regular file is never read (the keys' reading reports
    // it): then they last for the run.
    const QFileInfo settingsFile(keyMapSettings.location());
    std::unique_ptr<QSettings> settings;
    if (!settingsFile.exists() || settingsFile.isFile())
        settings = std::make_unique<QSettings>();
    const CaptureFolder::Places pictures = CaptureFolder::Places::standard(settings.get());
    Program program(binding->functions, {.keyMapSettings = &keyMapSettings,
                                         .padMapSettings = &padMapSettings,
                                         .gamePads = &gamePads,
                                         .settings = settings.get(),
                                         .capturePlaces = &pictures});
    program.start(commandLine.argumentText);
    return app.exec();
}
