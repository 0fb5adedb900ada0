// SPDX-License-Identifier: MIT
// Save picture and Record through the window: the pictures folder, one the user chose, the note
// that names the file, the PNG's pixels against the panel, and a GIF recording of stepped ticks
// decoded again frame by frame.
#include "frontend/record/panel_raster.h"
#include "frontend/replay/replay_format.h"
#include "frontend/settings/settings_record.h"
#include "tests/support/gif_decode.h"
#include "tests/support/named_pictures.h"
#include "tests/support/simulator_fixture.h"
#include "tests/support/temp_folder.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// "A3 B9": each decoded frame named by the picture it shows, with its delay.
QString describe(const DecodedGif &gif) {
    QStringList names;
    for (const GifFrame &frame : gif.frames) {
        QString name = QStringLiteral("?");
        for (char c : QByteArray(".ABC"))
            if (frame.image == renderPanel(ledColours(picture(c)), 1))
                name = QString(QChar::fromLatin1(c));
        names << name + QString::number(frame.delay);
    }
    return names.join(' ');
}

// Made before the program, which is handed its dialog.
struct CaptureFolderParts {
    TempFolder dir;
    QString pictures = QString::fromStdString(dir / "Pictures");
    // Where captures go unless the user chooses another folder.
    QString folder = pictures + QStringLiteral("/GLOWtile Simulator");
    FakeFolderDialog folderDialog;
    // A configuration of the test's own, where a chosen folder is kept.
    QString settingsFile = QString::fromStdString(dir / "settings.ini");
    SettingsRecord settings{settingsFile};
    CaptureFolder::Places places{pictures, QString::fromStdString(dir.path()), &settings};
};

struct CaptureFixture : CaptureFolderParts, SimulatorFixture {
    CaptureFixture()
        : SimulatorFixture(
              {.folderDialog = &folderDialog, .settings = &settings, .capturePlaces = &places}) {
        started();
        // Ticks run by hand from here on.
        window->setPaused(true);
        fakeSim.calls.clear();
    }
    // One tick that shows the picture (or none for '-') and asks for the pause after it.
    void tick(char shown, std::uint16_t pause) {
        fakeSim.stepResults = {pause};
        fakeSim.pictureResults = {std::uint16_t(shown == '-' ? 0 : 1)};
        if (shown != '-')
            fakeSim.pictures = {picture(shown)};
        window->stepTick();
    }
};

} // namespace

class CapturesTest : public QObject {
    Q_OBJECT
  private slots:
    // Record inputs starts the game afresh, so that the steps count from its Init, and ends
    // with a whole file when unchecked or when the game is loaded again.
    void recordingInputsRestartsTheGameAndEndsWithItsLoad() {
        CaptureFixture f;
        const std::string game = f.dir.write("g.gtbin", std::string("a game"));
        f.window->openDroppedFile(QString::fromStdString(game));
        f.tick('A', 20);
        f.fakeSim.calls.clear();
        QAction *item = f.window->menuAction("MenuGN");
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F8));
        item->trigger();
        QVERIFY(item->isChecked());
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 (QStringList{"Exit(8)", QString::fromStdString("Init(" + game + ")")}));
        QCOMPARE(f.window->windowTitle(),
                 QStringLiteral("g.gtbin – GLOWtile-Simulator – paused, recording inputs"));
        f.session.keyboardKey('1', true);
        f.tick('B', 20);
        item->trigger();
        QVERIFY(!f.window->inputRecorder().recording());
        QCOMPARE(f.window->windowTitle(), QStringLiteral("g.gtbin – GLOWtile-Simulator – paused"));
        QStringList replays = QDir(f.folder).entryList({QStringLiteral("*.gtreplay")});
        QCOMPARE(replays.size(), 1);
        QFile file(f.folder + '/' + replays.front());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Expected<Replay, ReplayError> parsed = parseReplay(file.readAll().toStdString());
        QVERIFY2(parsed, parsed ? "" : parsed.error().text().c_str());
        QCOMPARE(parsed->gameName, std::string("g.gtbin"));
        QCOMPARE(parsed->endStep, std::uint64_t(1));
        QCOMPARE(parsed->events.size(), std::size_t(2)); // the key, the picture

        item->trigger();
        f.window->reloadGame();
        QTRY_VERIFY(!item->isChecked());
        QCOMPARE(QDir(f.folder).entryList({QStringLiteral("*.gtreplay")}).size(), 2);
    }

    void savedPictureIsThePanelInThePicturesFolder() {
        CaptureFixture f;
        QAction *save = f.window->menuAction("MenuGI");
        QCOMPARE(save->shortcut(), QKeySequence(Qt::Key_F12));
        Picture known = picture('B');
        for (int i = 0; i < kLedCount; i += 7)
            known[std::size_t(i)] = std::uint8_t(i % 16);
        f.fakeSim.stepResults = {20};
        f.fakeSim.pictureResults = {1};
        f.fakeSim.pictures = {known};
        f.window->stepTick();

        // The program's own folder in the pictures folder, made when missing; nothing asked.
        QVERIFY(!QFileInfo::exists(f.folder));
        save->trigger();
        QCOMPARE(f.folderDialog.shown, 0);
        const QStringList files = filesIn(f.folder);
        QCOMPARE(files.size(), 2);
        for (const QString &name : files) {
            QVERIFY2(name.startsWith(QStringLiteral("game-")), qPrintable(name));
            const int scale = name.endsWith(QStringLiteral("@3x.png")) ? 3 : 1;
            const QImage png(f.folder + '/' + name);
            const PanelRaster raster(scale);
            QCOMPARE(png.size(), raster.size());
            for (int i = 0; i < kLedCount; ++i) {
                const QColor shown(f.window->panel().ledRed[std::size_t(i)], 0, 0);
                QVERIFY2(png.pixelColor(raster.ledRect(i).center()) == shown,
                         qPrintable(name + ' ' + QString::number(i)));
            }
            QCOMPARE(png.pixelColor(0, 0), QColor(Qt::black));
        }
        // A short note over the panel names the file, and goes by itself.
        QVERIFY(f.window->note()->isVisible());
        QCOMPARE(f.window->note()->text(),
                 QStringLiteral("Saved %1 and %2 in %3")
                     .arg(files.front(), files.back(), QDir::toNativeSeparators(f.folder)));
        QVERIFY(f.window->panelWidget()->rect().contains(f.window->note()->geometry()));

        save->trigger(); // the second picture goes to the same folder
        QCOMPARE(filesIn(f.folder).size(), 4);
        QCOMPARE(f.folderDialog.shown, 0);
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
    }

    void thePictureFolderItemChangesTheFolderForGood() {
        CaptureFixture f;
        const QString chosen = QString::fromStdString(f.dir / "chosen");
        QVERIFY(QDir().mkpath(chosen));
        QAction *item = f.window->menuAction("MenuGF");
        QCOMPARE(item->text(), QStringLiteral("Picture &folder…"));
        // Cancelled: nothing changes.
        f.folderDialog.answer.clear();
        item->trigger();
        f.window->savePicture();
        QCOMPARE(filesIn(f.folder).size(), 2);
        f.folderDialog.answer = chosen;
        item->trigger();
        QCOMPARE(f.folderDialog.shown, 2);
        QVERIFY2(f.window->note()->text().contains(QDir::toNativeSeparators(chosen)),
                 qPrintable(f.window->note()->text()));
        f.window->menuAction("MenuGG")->trigger();
        QVERIFY(f.window->recorder().recording());
        QCOMPARE(f.window->note()->text(), QStringLiteral("Recording to ") +
                                               QFileInfo(f.window->recorder().path()).fileName());
        f.tick('A', 20);
        f.window->menuAction("MenuGG")->trigger();
        QVERIFY(f.window->note()->text().startsWith(QStringLiteral("Recorded game-")));
        QCOMPARE(filesIn(chosen).size(), 1);
        QCOMPARE(SettingsRecord(f.settingsFile).pictureFolder(), chosen);
    }

    void recordingOfSteppedTicksDecodesFrameByFrame() {
        CaptureFixture f;
        QAction *record = f.window->menuAction("MenuGG");
        QCOMPARE(record->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F12));
        record->trigger();
        QVERIFY(f.window->recorder().recording());
        QCOMPARE(f.window->windowTitle(),
                 QStringLiteral("game.gtbin – GLOWtile-Simulator – paused, recording"));
        // Game times: A at +20 ms, B at +50, B again at +100 (the same picture: one frame),
        // nothing at +130, C at +150; stopped at +150.
        f.tick('A', 30);
        f.tick('B', 50);
        f.tick('B', 30);
        f.tick('-', 20);
        f.tick('C', 20);
        record->trigger();
        QVERIFY(!f.window->recorder().recording());
        QCOMPARE(f.window->windowTitle(),
                 QStringLiteral("game.gtbin – GLOWtile-Simulator – paused"));

        const QStringList files = filesIn(f.folder);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.front().endsWith(QStringLiteral(".gif")));
        const DecodedGif gif = decode(f.folder + '/' + files.front());
        QCOMPARE(gif.error, QString());
        QVERIFY(gif.loopsForever);
        QCOMPARE(describe(gif), QStringLiteral(".2 A3 B10 C2"));
        QCOMPARE(f.folderDialog.shown, 0);
    }

    // The folder deleted while a recording runs: the user is told once, when the recording
    // stops by itself or at the latest when Record is unchecked, and Record is unchecked.
    void aFolderDeletedWhileRecordingIsReported_data() {
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("more pictures") << QByteArray("CABCABCABCABCABCABCABC");
        QTest::newRow("one more picture") << QByteArray("C");
        QTest::newRow("none") << QByteArray();
    }
    void aFolderDeletedWhileRecordingIsReported() {
#ifdef _WIN32
        QSKIP("Windows does not delete a folder with an open file in it");
#endif
        QFETCH(QByteArray, after);
        CaptureFixture f;
        const QString pictures = f.folder; // the default folder, made by the recording
        QAction *record = f.window->menuAction("MenuGG");
        record->trigger();
        QVERIFY(f.window->recorder().recording());
        f.tick('A', 30);
        f.tick('B', 30);
        QVERIFY(QDir(pictures).removeRecursively());
        for (char shown : after)
            f.tick(shown, 30);
        QCoreApplication::processEvents(); // the report of a recording that stopped by itself
        if (record->isChecked())
            record->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!record->isChecked());
        QVERIFY(!f.window->recorder().recording());
        QCOMPARE(f.window->windowTitle(),
                 QStringLiteral("game.gtbin – GLOWtile-Simulator – paused"));
        QCOMPARE(f.infoBox.shown, 1);
        QVERIFY2(f.infoBox.text.contains(QStringLiteral("was deleted with the folder %1, so the ")
                                             .arg(QDir::toNativeSeparators(pictures))),
                 qPrintable(f.infoBox.text));
    }

    // A recording ends as a whole file whenever the run moves on without it.
    void loadingOrClosingEndsTheRecording_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("reload") << 0;
        QTest::newRow("open") << 1;
        QTest::newRow("close") << 2;
    }
    void loadingOrClosingEndsTheRecording() {
        QFETCH(int, how);
        CaptureFixture f;
        f.window->setGifRecording(true);
        f.tick('A', 20);
        f.tick('B', 20);
        f.fakeSim.calls.clear();
        if (how == 0)
            f.window->reloadGame();
        else if (how == 1)
            f.window->openDroppedFile(QStringLiteral("/games/other.gtbin"));
        else
            f.window->close();
        QVERIFY(!f.window->recorder().recording());
        if (how < 2) {
            QVERIFY(!f.window->menuAction("MenuGG")->isChecked());
            QCOMPARE(f.window->windowTitle(), QStringLiteral("%1 – GLOWtile-Simulator – paused")
                                                  .arg(how == 0 ? "game.gtbin" : "other.gtbin"));
            QCOMPARE(f.fakeSim.count("Exit(7)"), 1);
        }
        const QStringList files = filesIn(f.folder);
        QCOMPARE(files.size(), 1);
        QCOMPARE(describe(decode(f.folder + '/' + files.front())), QStringLiteral(".2 A2 B2"));
    }

    // What the end of the run has to tell at Quit is told over the window still on screen,
    // and Quit ends the program once the box is confirmed: a box left for after the close
    // would keep the event loop going with no window.
    void quitWithAMessageAtTheEndStillEndsTheProgram() {
        CaptureFixture f;
        // A recording of inputs on a disk that fills after its header: its end, at Quit, cannot
        // be written.
        struct HeaderOnlyDisk : Disk {
            int writes = 0;
            Expected<std::size_t, std::error_code> write(NewFile &file, const void *data,
                                                         std::size_t size) override {
                if (writes++ == 0)
                    return Disk::write(file, data, size);
                return failure(std::make_error_code(std::errc::no_space_on_device));
            }
        } full;
        Expected<NewFile, std::error_code> file = NewFile::create(f.dir / "full.gtreplay", full);
        QVERIFY(file);
        f.program->recordInputsFromStart(std::move(*file));
        const std::string game = f.dir.write("g.gtbin", std::string("a game"));
        f.window->openDroppedFile(QString::fromStdString(game));
        QVERIFY(f.window->inputRecorder().recording());
        f.tick('A', 30);
        // A real box runs an event loop of its own until it is confirmed.
        f.infoBox.whileShown = [](QWidget *parent) {
            QDialog box(parent);
            QTimer::singleShot(0, &box, &QDialog::accept);
            box.exec();
        };
        QTimer::singleShot(0, f.window, [&] { f.window->menuAction("MenuFQ")->trigger(); });
        // Only reached when the loop goes on for good: then the test fails rather than hangs.
        QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(f.infoBox.shown, 1);
        QVERIFY(f.infoBox.overAShownWindow);
        QVERIFY2(f.infoBox.text.contains(QStringLiteral("could not be recorded")),
                 qPrintable(f.infoBox.text));
    }
};

QTEST_MAIN(CapturesTest)
#include "captures_test.moc"
