// SPDX-License-Identifier: MIT
// Program start: binds the simulation library, then runs the Simulator window until it closes,
// or plays a recording back without any window, or checks many recordings. A library in its host
// starts beside the window, which does not wait for it.
#include "app/command_line.h"
#include "app/console_answer.h"
#include "app/program.h"
#include "app/stop_signals.h"
#include "app/toolkit_options.h"
#include "app/utf8_arguments.h"
#include "input/auto_repeat.h"
#include "replay/headless_replay.h"
#include "replay/named_output.h"
#include "replay/recording_suite.h"
#include "replay/replay_loading.h"
#include "replay/replay_options.h"
#include "settings/settings_record.h"
#include "simlink/library_binding.h"
#include "window/argument_text.h"
#include "window/library_start.h"
#include "window/simulator.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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
    if (!binding.ok()) {
        std::fprintf(stderr, "%s\n", binding.error().c_str());
        return 1;
    }
    // A renewed recording ends whole when the run is told to stop.
    const StopSignals stopSignals;
    HeadlessReplay replay(*binding->library, options);
    replay.setStopCheck(&StopSignals::caught);
    return replay.run(gamePathOf(commandLine.argumentText), stdout, stderr);
}

// Many recordings, each checked by this program itself in a process of its own: the library
// keeps one game per process.
int runTests(const ReplayOptions &options, int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList paths;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            std::fprintf(stderr, "glowtile-simulator: unknown option '%s'\n%s", argv[i],
                         usageText().c_str());
            return 2;
        }
        paths << QString::fromUtf8(argv[i]);
    }
    // A game among the paths is the one every recording plays.
    QString game;
    for (qsizetype k = paths.size() - 1; k >= 0; --k) {
        if (!paths[k].endsWith(QLatin1String(".gtbin"), Qt::CaseInsensitive))
            continue;
        if (!game.isEmpty()) {
            std::fprintf(stderr, "glowtile-simulator: --test takes one game at most\n");
            return 2;
        }
        game = paths.takeAt(k);
    }
    const SuiteOptions suite{
        .program = QCoreApplication::applicationFilePath(),
        .jobs = options.jobs.value_or(unsigned(std::max(1, QThread::idealThreadCount()))),
        .game = game,
        .junit =
            options.junit ? std::optional(QString::fromStdString(*options.junit)) : std::nullopt};
    return runRecordingSuite(paths, suite, stdout, stderr);
}

// What goes wrong before the window appears is told on standard error and in a message box.
int refuse(const QString &why) {
    std::fprintf(stderr, "glowtile-simulator: %s\n", why.toLocal8Bit().constData());
    QMessageBox::critical(nullptr, QString::fromLatin1(Simulator::kCaption), why);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    // Before any DLL loads by name: none may come from the current folder.
    keepCurrentFolderOutOfDllSearch();
    // Paths are UTF-8 from here on, on every system.
    const Utf8Arguments utf8(argc, argv);
    // The recording and playback options first: what remains is read as it always was.
    const ReplayOptions replayOptions = takeReplayOptions(argc, argv);
    // Help, the version and an unknown option are answered before the toolkit starts, so that
    // they work without a display; Qt's own options are known and left to Qt.
    std::vector<char *> ours = withoutToolkitOptions(argc, argv);
    if (const CommandLine early = parseCommandLine(static_cast<int>(ours.size()), ours.data());
        early.action != CommandLine::Action::Run)
        return answerCommandLine(early, Simulator::kCaption);
    if (!replayOptions.error.empty()) {
        std::fprintf(stderr, "glowtile-simulator: %s\n%s", replayOptions.error.c_str(),
                     usageText().c_str());
        return 2;
    }
    if (replayOptions.headless)
        return runHeadless(replayOptions, argc, argv);
    if (replayOptions.test)
        return runTests(replayOptions, argc, argv);

    // QApplication takes its own options out of argv; what remains is the argument text.
    QApplication app(argc, argv);
    // Where the user's configuration (keys, pad buttons, recent games, ...) is kept.
    QCoreApplication::setOrganizationName(QStringLiteral("GLOWtile"));
    QCoreApplication::setApplicationName(QString::fromLatin1(Simulator::kCaption));
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, Simulator::kCaption); status >= 0)
        return status;

    const std::string executableDir = QCoreApplication::applicationDirPath().toStdString();
    const auto tellUnusable = [](const std::string &why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        QMessageBox::critical(QApplication::activeWindow(),
                              QString::fromLatin1(Simulator::kCaption),
                              QString::fromUtf8(why.c_str()));
    };
    const LibraryBinding binding = bindSimLibrary(executableDir, true);
    if (!binding.ok()) {
        tellUnusable(binding.error());
        return 1;
    }
    // Wine's start overlaps the window's from here on. A host that cannot start ends the
    // program as a missing library does, only later.
    int failed = 0;
    auto libraryStart = std::make_unique<LibraryStart>(*binding, [&](const std::string &why) {
        tellUnusable(why);
        failed = 1;
        QCoreApplication::exit(1);
    });

    // A recording opened from the file manager stands where the game goes: it is played back.
    std::optional<std::string> replayPath = replayOptions.replay;
    std::string gameArgument = commandLine.argumentText;
    if (!replayPath)
        if (std::optional<std::string> recording = recordingInPlaceOfGame(gameArgument)) {
            replayPath = std::move(recording);
            gameArgument.clear();
        }
    // A playback starts from the game's Init: its recording and its game are checked first.
    std::optional<LoadedReplay> playback;
    if (replayPath) {
        Expected<LoadedReplay, QString> loaded = loadReplay(
            QString::fromUtf8(replayPath->c_str()), gamePathOf(gameArgument), replayOptions.force);
        if (!loaded)
            return refuse(loaded.error());
        playback = std::move(*loaded);
        if (!playback->note.isEmpty())
            std::fprintf(stderr, "glowtile-simulator: %s\n",
                         playback->note.toLocal8Bit().constData());
    }
    NewFile recording;
    if (replayOptions.recordInputs) {
        QStringList inputs;
        if (!gameArgument.empty())
            inputs << QString::fromStdString(gamePathOf(gameArgument));
        if (replayPath)
            inputs << QString::fromStdString(*replayPath);
        Expected<NewFile, QString> file = createNamedOutput(
            QString::fromStdString(*replayOptions.recordInputs), kRecordingOutput, inputs);
        if (!file)
            return refuse(file.error());
        recording = std::move(*file);
    }

    requestDetectableAutoRepeat();
    // The keys, the pad buttons, the recent games, ...: read once, before the window appears,
    // so that a file that cannot be used is told first.
    SettingsRecord settings;
    const CaptureFolder::Places pictures = CaptureFolder::Places::standard(&settings);
    // Going back may start from a second instance of a library in its host
    // (rewind/follower): a host of its own, started in the background once the program runs.
    // A library in this process has no second instance it could trust in the same process,
    // and no host of this program's kind to run one in: its going back replays from Init.
    std::shared_ptr<HostedLibrary> followerLibrary;
    if (settings.rewindFollower() && binding->hosted && binding->host &&
        !binding->host->settings().preparing)
        followerLibrary =
            std::make_shared<HostedLibrary>(binding->host->dllPath(), binding->host->settings());
    // A hosted library computes its ticks in its own process: the window need not wait.
    Program program(*binding->library, {.settings = &settings,
                                        .systemGamePads = true,
                                        .reloadOnChange = commandLine.reloadOnChange,
                                        .capturePlaces = &pictures,
                                        .tickOnWorker = binding->hosted});
    program.takeLibraryStart(std::move(libraryStart));
    if (playback)
        program.playBack(*playback);
    // A closed terminal, a logout or kill ends the program as Quit does: a recording of the
    // inputs ends with its end line.
    StopSignals stopSignals;
    stopSignals.whenCaught(&program.window(), [&program] { program.window().close(); });
    if (recording.isOpen())
        program.recordInputsFromStart(std::move(recording));
    program.start(gameArgument);
    // Ended before the program: its end is told to the window, which must still be there.
    std::unique_ptr<LibraryStartTask> followerStart;
    if (followerLibrary)
        followerStart = std::make_unique<LibraryStartTask>(followerLibrary, [&] {
            QMetaObject::invokeMethod(
                &program.window(),
                [&] {
                    if (followerStart->result())
                        program.follow(*followerLibrary);
                },
                Qt::QueuedConnection);
        });
    // Told while the start-up still waited for the window, before the event loop ran.
    if (failed)
        return failed;
    const int status = app.exec();
    return failed ? failed : status;
}
