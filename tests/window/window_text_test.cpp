// SPDX-License-Identifier: MIT
// The window's words: a title that names the game before the program and its state after it,
// and the note that names both saved pictures and their folder.
#include "frontend/window/window_text.h"

#include <QDir>
#include <QTest>

// Lets QTest carry a TitleState in a data column and fetch it back. The macro has to stand outside
// any namespace and before the first use of the type.
Q_DECLARE_METATYPE(TitleState)

namespace {
// Builds a state from a path and an optional function that sets further marks. As a plain function
// pointer it takes only lambdas without captures; with none given, every other field keeps its
// default.
TitleState stateOf(const char *gamePath, void (*marks)(TitleState &) = nullptr) {
    TitleState state;
    state.gamePath = QString::fromUtf8(gamePath);
    if (marks)
        marks(state);
    return state;
}
} // namespace

// Tests plain functions from state to text, so no window or simulator is set up.
class WindowTextTest : public QObject {
    Q_OBJECT
  private slots:
    void title_data() {
        QTest::addColumn<TitleState>("state");
        QTest::addColumn<QString>("title");
        // With no game there is no separator in front of the program's name either.
        QTest::newRow("nothing yet") << TitleState{} << "GLOWtile-Simulator";
        // Only the file name is shown; the folder is left out.
        QTest::newRow("a game") << stateOf("/games/pong.gtbin")
                                << "pong.gtbin – GLOWtile-Simulator";
        QTest::newRow("a game paused and recorded")
            << stateOf("pong.gtbin", [](TitleState &t) { t.paused = t.gifRecording = true; })
            << "pong.gtbin – GLOWtile-Simulator – paused, recording";
        // Fixes the order of the marks, which are joined by commas after a single dash. rewinding
        // stays false here because it would take the place of "paused". "recording" comes from
        // gifRecording, and recordingInputs adds its own words.
        QTest::newRow("every mark")
            << TitleState{.gamePath = "/g/keys.gtbin",
                          .startNote = "starting the library",
                          .callMark = kStartingMark,
                          .inOwnWindow = true,
                          .paused = true,
                          .rewinding = false,
                          .fastForward = "fast forward 4×",
                          .gifRecording = true,
                          .recordingInputs = true,
                          .playingBack = true}
            << "keys.gtbin – GLOWtile-Simulator – starting the library, starting the game…, the "
               "library waits for "
               "your answer in its own window, paused, fast forward 4×, recording, recording "
               "inputs, replay";
        // A rewind pauses the game: the title says the one, not the other.
        QTest::newRow("rewinding")
            << stateOf("pong.gtbin", [](TitleState &t) { t.paused = t.rewinding = true; })
            << "pong.gtbin – GLOWtile-Simulator – rewinding";
        // Three flags give one phrase: oldestShown replaces "rewinding", which already stands in
        // for "paused".
        QTest::newRow("rewound as far as kept") << stateOf("pong.gtbin", [](TitleState &t) {
            t.paused = t.rewinding = t.oldestShown = true;
        }) << "pong.gtbin – GLOWtile-Simulator – rewound to the oldest picture kept";
        // An empty path counts as no game, yet the state still follows the program's name.
        QTest::newRow("the library still starting, no game")
            << stateOf("", [](TitleState &t) { t.startNote = "starting the library"; })
            << "GLOWtile-Simulator – starting the library";
        // A hosted Exit away on the worker: the old game's name stays until the next one.
        QTest::newRow("the game ending")
            << stateOf("pong.gtbin", [](TitleState &t) { t.callMark = kEndingMark; })
            << "pong.gtbin – GLOWtile-Simulator – ending the game…";
    }
    void title() {
        QFETCH(TitleState, state);
        QFETCH(QString, title);
        QCOMPARE(windowTitle(state), title);
    }

    void outputStateAndStopMessages() {
        // Only the first letter is raised; the rest, such as the path /run/x, has to come through
        // unchanged.
        QCOMPARE(outputStateText("waiting for the device: no device at /run/x"),
                 QStringLiteral("Waiting for the device: no device at /run/x"));
        // Empty text has no first letter to raise and stays empty.
        QCOMPARE(outputStateText(""), QString());
        QCOMPARE(stoppedMessage(true, "step 27: division by zero"),
                 QStringLiteral("The game has stopped.\n\nstep 27: division by zero"));
        // Only the opening is compared, so the wording after it is free to change.
        QVERIFY(stoppedMessage(false, "the host ended")
                    .startsWith(QStringLiteral(
                        "The simulation library stopped before a game was loaded.")));
    }

    void savedPictureNoteNamesBothFilesAndTheFolder() {
        // cleanPath leaves forward slashes and no doubled or trailing ones, so the folder can be
        // compared exactly. The note shows it with native separators, which are backslashes on
        // Windows.
        const QString folder = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/shots"));
        // Neither picture is created: the note is made from the paths alone.
        QCOMPARE(savedPictureNote({folder + "/pong-1.png", folder + "/pong-1@3x.png"}),
                 QStringLiteral("Saved pong-1.png and pong-1@3x.png in ") +
                     QDir::toNativeSeparators(folder));
        // With nothing saved there is no note, not a sentence without names.
        QCOMPARE(savedPictureNote({}), QString());
    }
};

// Runs without an application object, so a test added here cannot use widgets.
QTEST_APPLESS_MAIN(WindowTextTest)
#include "window_text_test.moc"
