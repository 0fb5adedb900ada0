// SPDX-License-Identifier: MIT
// A recording finds its game wherever the recording is kept: where the game was recorded (its
// absolute path, or the path from the recording's folder), then beside the recording, then by
// asking; and a recording without those paths plays as before.
#include "frontend/replay/input_recorder.h"
#include "frontend/replay/named_output.h"
#include "frontend/replay/replay_loading.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <filesystem>

namespace {

QString q(const std::string &path) {
    return QString::fromStdString(path);
}

// Records nothing but the header: what the recorder writes about the game is all that matters.
void recordHeader(const std::string &game, const std::string &recording) {
    std::filesystem::create_directories(std::filesystem::path(recording).parent_path());
    Expected<NewFile, QString> file = createNamedOutput(q(recording), kRecordingOutput);
    if (!file)
        qFatal("%s", qPrintable(file.error()));
    InputRecorder recorder;
    recorder.arm(std::move(*file));
    recorder.gameStarted(game);
    if (!recorder.stop(0))
        qFatal("the recording could not be finished");
}

void copyGame(const char *name, const std::string &to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    if (!QFile::copy(QStringLiteral(GAMES_DIR "/") + QLatin1String(name), q(to)))
        qFatal("%s could not be copied", name);
}

} // namespace

class ReplayGamePlacesTest : public QObject {
    Q_OBJECT

  private slots:
    // The game recorded in one folder and the recording saved in another (the picture folder),
    // then files moved, removed or swapped; which game the playback takes, if any.
    void theGameIsFoundWhereverTheRecordingIsKept_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("found"); // relative to the temporary folder, empty: none
        QTest::newRow("where it was recorded") << ""
                                               << "work/games/pong.gtbin";
        QTest::newRow("both moved together, by the path from the recording")
            << "move work"
            << "moved/games/pong.gtbin";
        QTest::newRow("beside the recording") << "beside"
                                              << "work/pictures/GLOWtile/pong.gtbin";
        QTest::newRow("another game at the recorded path, the recorded one beside")
            << "swap"
            << "work/pictures/GLOWtile/pong.gtbin";
        QTest::newRow("another game alone: it is the one taken (refused without force)")
            << "other"
            << "work/games/pong.gtbin";
        QTest::newRow("nowhere") << "remove"
                                 << "";
    }
    void theGameIsFoundWhereverTheRecordingIsKept() {
        QFETCH(QString, change);
        QFETCH(QString, found);
        const TempFolder folder;
        const std::string game = folder / "work/games/pong.gtbin";
        std::string recording = folder / "work/pictures/GLOWtile/pong-1.gtreplay";
        copyGame("pong.gtbin", game);
        recordHeader(game, recording);
        if (change == "move work") {
            std::filesystem::rename(folder / "work", folder / "moved");
            recording = folder / "moved/pictures/GLOWtile/pong-1.gtreplay";
        } else if (change == "beside") {
            std::filesystem::rename(game, folder / "work/pictures/GLOWtile/pong.gtbin");
        } else if (change == "swap" || change == "other") {
            if (change == "swap")
                std::filesystem::copy_file(game, folder / "work/pictures/GLOWtile/pong.gtbin");
            std::filesystem::remove(game);
            copyGame("keys.gtbin", game);
        } else if (change == "remove") {
            std::filesystem::remove(game);
        }

        Expected<LoadedReplay, QString> loaded = loadReplay(q(recording), {}, true);
        if (found.isEmpty()) {
            QVERIFY(!loaded);
            // The user hears every place looked at, and what to do.
            QVERIFY2(loaded.error().contains(QDir::toNativeSeparators(q(game))),
                     qPrintable(loaded.error()));
            QVERIFY2(loaded.error().contains(
                         QDir::toNativeSeparators(q(folder / "work/pictures/GLOWtile/pong.gtbin"))),
                     qPrintable(loaded.error()));
            QVERIFY(loaded.error().contains(QLatin1String("name the game")));
            return;
        }
        QVERIFY2(loaded, qPrintable(loaded.errorOrEmpty()));
        QCOMPARE(QDir::cleanPath(q(loaded->gamePath)), q(folder / found.toStdString()));
        QCOMPARE(loaded->otherGame, change == "other");
        if (change == "other")
            QVERIFY(!loadReplay(q(recording), {}, false));
    }

    // Nowhere to be found: the window asks, and the game chosen is checked by its SHA-256.
    void aGameFoundNowhereIsAskedFor() {
        const TempFolder folder;
        const std::string game = folder / "games/pong.gtbin";
        const std::string recording = folder / "pictures/pong-1.gtreplay";
        copyGame("pong.gtbin", game);
        recordHeader(game, recording);
        std::filesystem::rename(game, folder / "elsewhere.gtbin");
        copyGame("keys.gtbin", folder / "keys.gtbin");

        QString askedName;
        QStringList askedPlaces;
        QString answer = q(folder / "elsewhere.gtbin");
        const AskForGame ask = [&](const QString &name, const QStringList &places) {
            askedName = name;
            askedPlaces = places;
            return answer;
        };
        Expected<LoadedReplay, QString> loaded = loadReplay(q(recording), {}, false, ask);
        QVERIFY2(loaded, qPrintable(loaded.errorOrEmpty()));
        QCOMPARE(loaded->gamePath, folder / "elsewhere.gtbin");
        QCOMPARE(askedName, QStringLiteral("pong.gtbin"));
        QCOMPARE(askedPlaces.constFirst(), q(game));

        answer = q(folder / "keys.gtbin");
        loaded = loadReplay(q(recording), {}, false, ask);
        QVERIFY(!loaded);
        QVERIFY2(loaded.error().contains(QLatin1String("is not the game that was recorded")),
                 qPrintable(loaded.error()));
        answer.clear(); // the user declined
        QVERIFY(!loadReplay(q(recording), {}, false, ask));
    }

    // What the recorder writes about the game are comments after the header, so a reader that
    // does not know them still takes the file; a recording without them (an older one) finds
    // its game beside it, as it always did.
    void recordingsOldAndNewReadTheSame() {
        const TempFolder folder;
        const std::string game = folder / "pong.gtbin";
        copyGame("pong.gtbin", game);
        recordHeader(game, folder / "sub/new.gtreplay");
        QFile file(q(folder / "sub/new.gtreplay"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.value(3), QByteArray("# game at ") + q(game).toUtf8());
        QCOMPARE(lines.value(4), QByteArray("# game at ../pong.gtbin"));
        QCOMPARE(lines.value(5), QByteArray("end 0"));

        QByteArray old = lines.mid(0, 3).join('\n') + "\nend 0\n";
        const std::string oldRecording = folder.write("old.gtreplay", old.toStdString());
        Expected<LoadedReplay, QString> loaded = loadReplay(q(oldRecording), {}, false);
        QVERIFY2(loaded, qPrintable(loaded.errorOrEmpty()));
        QVERIFY(loaded->replay.gamePaths.empty());
        QCOMPARE(loaded->gamePath, game);
    }
};

QTEST_GUILESS_MAIN(ReplayGamePlacesTest)
#include "replay_game_places_test.moc"
