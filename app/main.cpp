// SPDX-License-Identifier: MIT
// Program start: binds the simulation library, then runs the Simulator window until it closes,
// or plays a recording back without any window, or checks many recordings. A library in its host
// starts beside the window, which does not wait for it.
#include "app/command_line.h"
#include "app/console_answer.h"
#include "app/library_log.h"
#include "app/program.h"
#include "app/stop_signals.h"
#include "app/toolkit_options.h"
#include "app/utf8_arguments.h"
#include "frontend/input/auto_repeat.h"
#include "frontend/record/capture_file.h"
#include "frontend/replay/game_digest.h"
#include "frontend/replay/headless_replay.h"
#include "frontend/replay/named_output.h"
#include "frontend/replay/recording_suite.h"
#include "frontend/replay/replay_loading.h"
#include "frontend/replay/replay_options.h"
#include "frontend/settings/settings_record.h"
#include "frontend/shield/library_faults.h"
#include "frontend/simlink/library_binding.h"
#include "frontend/window/argument_text.h"
#include "frontend/window/library_start.h"
#include "frontend/window/qt_open_dialog.h"
#include "frontend/window/recorded_game_question.h"
#include "frontend/window/simulator.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The path the argument text names, or empty for none.
std::string gamePathOf(const std::string &argumentText) {
    return argumentText.empty() ? std::string() : gamePathFromArgumentText(argumentText);
}

// The file --library-log names, opened before any host starts; none without the option. The
// game and the recording played are never replaced by it.
Expected<std::unique_ptr<LibraryLog>, QString> openLibraryLog(const ReplayOptions &options,
                                                              const std::string &gameArgument) {
    if (!options.hostOutputLog)
        return std::unique_ptr<LibraryLog>();
    QStringList inputs;
    if (!gameArgument.empty())
        inputs << QString::fromStdString(gamePathOf(gameArgument));
    if (options.replay)
        inputs << QString::fromStdString(*options.replay);
    return LibraryLog::open(QString::fromStdString(*options.hostOutputLog), inputs);
}

// How long a run without a window may take to end after a stop signal before it is ended
// outright: a suite ends its checks within a few seconds, a playback at its next tick.
constexpr int kStopGraceSeconds = 10;

// No window and no display: a core application is all that a playback needs.
int runHeadless(const ReplayOptions &options, int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, stdout, stderr); status >= 0)
        return status;
    const Expected<std::unique_ptr<LibraryLog>, QString> hostOutputLog =
        openLibraryLog(options, commandLine.argumentText);
    if (!hostOutputLog) {
        std::fprintf(stderr, "glowtile-simulator: %s\n",
                     hostOutputLog.error().toLocal8Bit().constData());
        return 2;
    }
    const LibraryBinding binding =
        bindSimLibrary(QCoreApplication::applicationDirPath().toStdString());
    if (!binding.ok()) {
        std::fprintf(stderr, "%s\n", binding.error().c_str());
        return HeadlessReplay::kLibraryUnusable;
    }
    // A stop signal ends the run between two ticks, its outputs closed.
    const StopSignals stopSignals(kStopGraceSeconds);
    HeadlessReplay replay(*binding->library, options);
    replay.setStopCheck(&StopSignals::caughtSignal);
    return replay.run(gamePathOf(commandLine.argumentText), stdout, stderr);
}

// Many recordings, each checked by this program itself in a process of its own: the library
// keeps one game per process.
int runTests(const ReplayOptions &options, int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::filesystem::path> paths;
    QString game;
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
        // A game among the paths is the one every recording plays.
        if (QString path = QString::fromUtf8(argv[i]);
            path.endsWith(QLatin1String(".gtbin"), Qt::CaseInsensitive)) {
            if (!game.isEmpty()) {
                std::fprintf(stderr, "glowtile-simulator: --test takes one game at most\n");
                return 2;
            }
            game = std::move(path);
            continue;
        }
        // The bytes as they are: a name that is not valid UTF-8 is still found, and told.
#ifdef _WIN32
        paths.push_back(systemPath(QString::fromUtf8(argv[i])));
#else
        paths.emplace_back(argv[i]);
#endif
    }
    // A CI that cancels the job gets the summary and the report of what finished.
    StopSignals stopSignals(kStopGraceSeconds);
    const SuiteOptions suite{
        .program = QCoreApplication::applicationFilePath(),
        .jobs = options.jobs.value_or(unsigned(std::max(1, QThread::idealThreadCount()))),
        .game = game,
        .junit =
            options.junit ? std::optional(QString::fromStdString(*options.junit)) : std::nullopt,
        .timeout = options.timeout.value_or(kDefaultTestTimeout),
        .whenStopped = [&stopSignals](QObject *context, std::function<void(int)> stop) {
            stopSignals.whenCaught(context,
                                   [stop = std::move(stop)] { stop(StopSignals::caughtSignal()); });
        }};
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
    // A fault inside a library in this process is told as the library's, and the recording
    // under way is written whole before the program ends.
    libraryfaults::watch();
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
    // Started by the program that ended at a library's fault, to tell it in a box.
    if (const char *fault = std::getenv(libraryfaults::kFaultMessageVariable)) {
        QMessageBox::critical(nullptr, QString::fromLatin1(Simulator::kCaption),
                              QString::fromUtf8(fault));
        return 0;
    }
    libraryfaults::tellInAWindow(QCoreApplication::applicationFilePath().toLocal8Bit().constData());
    // Where the user's configuration (keys, pad buttons, recent games, ...) is kept.
    QCoreApplication::setOrganizationName(QStringLiteral("GLOWtile"));
    QCoreApplication::setApplicationName(QString::fromLatin1(Simulator::kCaption));
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(commandLine, Simulator::kCaption); status >= 0)
        return status;

    const Expected<std::unique_ptr<LibraryLog>, QString> hostOutputLog =
        openLibraryLog(replayOptions, commandLine.argumentText);
    if (!hostOutputLog)
        return refuse(hostOutputLog.error());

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
        return HeadlessReplay::kLibraryUnusable;
    }
    // Wine's start overlaps the window's from here on. A host that cannot start ends the
    // program as a missing library does, only later.
    int failed = 0;
    auto libraryStart = std::make_unique<LibraryStart>(*binding, [&](const std::string &why) {
        tellUnusable(why);
        failed = HeadlessReplay::kLibraryUnusable;
        QCoreApplication::exit(failed);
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
        // Refused before it is opened: opening a FIFO with no writer would never end.
        if (const Expected<void, QString> regular = checkInputFile(
                QString::fromUtf8(replayPath->c_str()), QStringLiteral("the recording"));
            !regular)
            return refuse(regular.error());
        // A game found nowhere is asked for with the Open dialog.
        QtOpenDialog dialog;
        Expected<LoadedReplay, QString> loaded = loadReplay(
            QString::fromUtf8(replayPath->c_str()), gamePathOf(gameArgument), replayOptions.force,
            [&dialog](const QString &name, const QStringList &places) {
                return askForRecordedGame(dialog, nullptr, name, places);
            });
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
    // Going back starts from a second instance of a library in its host unless the settings
    // file says rewind/follower=false: a host of its own, started in the background once the
    // program runs. Not while Wine prepares a new prefix: two hosts would prepare it at once.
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
    stopSignals.whenCaught(&program.window(), [&program] { program.stop(); });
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
    // A stop that came while a box of the start-up was open has ended the program already.
    const int status = program.stopped() ? 0 : app.exec();
    return failed ? failed : status;
}
