// SPDX-License-Identifier: MIT
// GIF recordings decoded again with giflib and checked frame by frame: each frame's picture,
// its delay, looping, and how recordings end or fail.
#include "frontend/record/capture_file.h"
#include "frontend/record/gif_recorder.h"
#include "tests/support/full_disk.h"
#include "tests/support/gif_decode.h"
#include "tests/support/named_pictures.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <filesystem>
#include <vector>

using std::chrono::milliseconds;

namespace {

// Passes on an empty NewFile when the file can't be created, and drops the error. The disk is a
// parameter so that a test can put one that fills up in place of the real one.
NewFile created(const QString &path, Disk &disk = Disk::real()) {
    Expected<NewFile, std::error_code> file = NewFile::create(systemPath(path), disk);
    return file ? std::move(*file) : NewFile();
}

// Forty pictures that all differ, one tick of 20 ms each, and the stop after them.
void playForty(GifRecorder &recorder) {
    // The letters A to J come round four times, so each picture differs from the one before and
    // none is merged. The loop ends early once a failure has ended the recording; callers ask
    // recording() afterwards to tell which way it went.
    for (int tick = 0; tick < 40 && recorder.recording(); ++tick)
        recorder.showPicture(picture(char('A' + tick % 10)), milliseconds(20 * tick));
}
// The last of the forty pictures appears at 780 ms, so a stop at 800 gives it 20 ms like the
// others.
constexpr milliseconds kFortyEnd{800};

// ms is the game time at which the picture appears, not how long it stays.
struct Shown {
    char picture;
    int ms;
};

// "A@0 B@15" as pictures and their game times.
std::vector<Shown> parseShown(const QString &text) {
    std::vector<Shown> shown;
    // mid(2) skips the letter and the @, so "B@15" gives B and 15. An empty text gives an empty
    // list, which the rows with nothing shown before the start rely on.
    for (const QString &item : text.split(' ', Qt::SkipEmptyParts))
        shown.push_back({item[0].toLatin1(), item.mid(2).toInt()});
    return shown;
}

// The scale has to be the one the recorder was made with, or no image matches and each name is
// "?". The number after the letter is the delay in units of 10 ms: picture A kept for 30 ms gives
// "A3".
QString describe(const std::vector<GifFrame> &frames, int scale) {
    // Names each decoded frame by the test picture it shows: "A2 B1".
    QStringList names;
    for (const GifFrame &frame : frames) {
        QString name = QStringLiteral("?");
        for (char c : QByteArray(".ABCDEFGHIJ"))
            if (frame.image == renderPanel(ledColours(picture(c)), scale))
                name = QString(QChar::fromLatin1(c));
        names << name + QString::number(frame.delay);
    }
    return names.join(' ');
}

} // namespace

// Records into a temporary folder, then decodes the file or reads the error. A failure can surface
// in two ways, through the handler while pictures are still coming or as the result of stop(), and
// the failure tests accept either but require that it is reported only once.
class GifRecorderTest : public QObject {
    Q_OBJECT
  private slots:
    // Pictures shown before the recording starts, the start time, the pictures during it and
    // the stop time; then the frames as picture and delay in 10 ms steps.
    void framesAndDelays_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("during");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QString>("frames");
        QTest::newRow("20 ms ticks") << "" << 0 << "A@0 B@20 C@40" << 60 << "A2 B2 C2";
        // The times are rounded, not the single delays: 25, 50, 75 and 100 ms become 3, 5, 8 and
        // 10 units, and their differences are 3, 2, 3 and 2. Rounding each 25 ms by itself would
        // give 12 units in place of 10.
        QTest::newRow("rounding carries over")
            << "" << 0 << "A@0 B@25 C@50 D@75" << 100 << "A3 B2 C3 D2";
        QTest::newRow("uneven ticks add up")
            << "" << 0 << "A@0 B@23 C@46 D@69" << 92 << "A2 B3 C2 D2";
        QTest::newRow("identical pictures merged")
            << "" << 0 << "A@0 A@10 B@20 B@30 B@40 A@50" << 70 << "A2 B3 A2";
        QTest::newRow("same time: the tick's last picture")
            << "" << 0 << "A@0 B@0 C@0 D@20 E@20 F@20" << 50 << "C2 F3";
        // B is replaced at the moment it appears, so A runs on from 0 to 30 ms as one frame.
        QTest::newRow("a picture back to the one before merges")
            << "" << 0 << "A@0 B@10 A@10" << 30 << "A3";
        // B would last from 20 to 30 ms, so it is dropped and C starts at 20 in its place, lasting
        // until 40. D goes the same way, and E takes 40 to 70 ms.
        QTest::newRow("under 20 ms: left out, the next takes its time")
            << "" << 0 << "A@0 B@20 C@30 D@40 E@50" << 70 << "A2 C2 E3";
        // X is replaced before the start at 20 ms, so the recording opens with A, timed from the
        // start and not from A's own 10 ms.
        QTest::newRow("starts with the picture on screen")
            << "X@0 A@10" << 20 << "B@40" << 60 << "A2 B2";
        QTest::newRow("dark before any picture") << "" << 0 << "A@20" << 40 << ".2 A2";
        // B has had no time of its own when the stop comes, so it gets 20 ms.
        QTest::newRow("stopped at the last picture's time still shows it")
            << "" << 0 << "A@0 B@20" << 20 << "A2 B2";
        // A GIF stores a delay in 16 bits, so 65535 units at most. A lasts 70000 units and is
        // split into two frames, 65535 + 4465.
        QTest::newRow("longer than the GIF's longest delay")
            << "" << 0 << "A@0 B@700000" << 700020 << "A65535 A4465 B2";
        // When the time jumps back from 100 to 0, B has no measurable length and leaves no frame.
        // C is then timed on the new clock, from 0 to 30 ms.
        QTest::newRow("the game's clock starts again")
            << "" << 0 << "A@0 B@100 C@0 D@30" << 50 << "A10 C3 D2";
    }
    void framesAndDelays() {
        QFETCH(QString, before);
        QFETCH(int, start);
        QFETCH(QString, during);
        QFETCH(int, stop);
        QFETCH(QString, frames);
        TempFolder dir;
        const QString path = QString::fromStdString(dir / "r.gif");
        GifRecorder recorder(1);
        // The recorder takes pictures before start() too, and the latest of them becomes the first
        // frame.
        for (const Shown &s : parseShown(before))
            recorder.showPicture(picture(s.picture), milliseconds(s.ms));
        const GifRecorder::Result started = recorder.start(created(path), milliseconds(start));
        QVERIFY2(started, qPrintable(started.errorOrEmpty()));
        QVERIFY(recorder.recording());
        for (const Shown &s : parseShown(during))
            recorder.showPicture(picture(s.picture), milliseconds(s.ms));
        const GifRecorder::Result stopped = recorder.stop(milliseconds(stop));
        QVERIFY2(stopped, qPrintable(stopped.errorOrEmpty()));
        QVERIFY(!recorder.recording());
        const DecodedGif gif = decode(path);
        QVERIFY2(gif.error.isEmpty(), qPrintable(gif.error));
        QVERIFY(gif.loopsForever);
        QCOMPARE(describe(gif.frames, 1), frames);
    }

    // Twice the size: every frame, whole or a part, leaves the screen exactly as the
    // panel's image, and a frame that changes one LED stores only that LED's box.
    void framesShowThePanel() {
        TempFolder dir;
        const QString path = QString::fromStdString(dir / "r.gif");
        const int scale = 2;
        GifRecorder recorder(scale);
        QVERIFY(recorder.start(created(path), milliseconds(0)));
        Picture p{};
        std::vector<Picture> shown;
        for (int tick = 0; tick < 6; ++tick) {
            // Changes one more LED at each tick and keeps the earlier ones: 0, 97, 194 and so on,
            // with values 1, 4, 7. The last tick then sets the whole panel to 17, so both small
            // and large changes are covered.
            p[std::size_t(tick * 97 % kLedCount)] = std::uint8_t(3 * tick + 1);
            if (tick == 5)
                p.fill(17);
            recorder.showPicture(p, milliseconds(tick * 20));
            shown.push_back(p);
        }
        QVERIFY(recorder.stop(milliseconds(120)));
        const DecodedGif gif = decode(path);
        QVERIFY2(gif.error.isEmpty(), qPrintable(gif.error));
        QCOMPARE(int(gif.frames.size()), 6);
        PanelRaster raster(scale);
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const LedColours colours = ledColours(shown[k]);
            QCOMPARE(gif.frames[k].image, raster.render(colours));
            // Reads the LEDs' centres as well, which ties the image to the colours themselves and
            // not only to what render() draws. The list holds the LEDs changed one by one, and the
            // panel's last.
            for (int i : {0, 97, 194, 291, 388, 485, kLedCount - 1})
                QCOMPARE(gif.frames[k].image.pixelColor(raster.ledRect(i).center()),
                         QColor(colours[std::size_t(i)], 0, 0));
        }
        // The first frame has nothing to build on and covers the whole image. The second differs
        // from it in LED 97 alone, so its rectangle is that LED's box.
        QCOMPARE(gif.frames[0].rect, QRect(QPoint(0, 0), raster.size()));
        QCOMPARE(gif.frames[1].rect, raster.ledRect(97));
    }

    // close() and the destructor end a recording as stop() does, with a file that decodes.
    void closeAndDestructionFinishTheFile() {
        TempFolder dir;
        const QString closed = QString::fromStdString(dir / "closed.gif");
        const QString destroyed = QString::fromStdString(dir / "destroyed.gif");
        {
            GifRecorder recorder(1);
            QVERIFY(recorder.start(created(closed), milliseconds(0)));
            recorder.showPicture(picture('A'), milliseconds(0));
            recorder.showPicture(picture('B'), milliseconds(20));
            // close() is given no end time, so B, shown at 20 ms, gets the least delay of 20 ms.
            recorder.close();
            QVERIFY(!recorder.recording());
            // The same recorder starts again with B still on screen, so the second file opens with
            // B from 30 to 50 ms, although B was shown before this start.
            QVERIFY(recorder.start(created(destroyed), milliseconds(30)));
            recorder.showPicture(picture('C'), milliseconds(50));
        }
        // Decoded only after the block has ended, since the second file is finished by the
        // recorder's destructor.
        QCOMPARE(describe(decode(closed).frames, 1), QStringLiteral("A2 B2"));
        QCOMPARE(describe(decode(destroyed).frames, 1), QStringLiteral("B2 C2"));
    }

    void aFileThatTakesNothingIsAnError() {
        TempFolder dir;
        GifRecorder recorder(1);
        const QString path = QString::fromStdString(dir / "r.gif");
        FullDisk disk(0);
        const GifRecorder::Result started = recorder.start(created(path, disk), milliseconds(0));
        QVERIFY(!started);
        QVERIFY(!recorder.recording());
        // The message has to name the folder, in the form the platform writes paths.
        QVERIFY2(
            started.error().contains(QDir::toNativeSeparators(QString::fromStdString(dir.path()))),
            qPrintable(started.error()));
        // After a failed start, a picture must do no harm, stop() must report failure as well, and
        // no empty file may be left behind.
        recorder.showPicture(picture('A'), milliseconds(10));
        QVERIFY(!recorder.stop(milliseconds(20)));
        QVERIFY(!QFileInfo::exists(path));
    }

    // A disk that fills up: before the file's header is out, midway, or at the file's very
    // last byte. The recording ends by itself (through the handler, once a later tick learns
    // of it from the encoder) or at stop, says in words that the disk is full, and leaves
    // either a file that ends after its last whole frame or none.
    void aFullDiskEndsTheFileOrRemovesIt_data() {
        QTest::addColumn<QString>("fullAt");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the header") << "header" << false;
        QTest::newRow("midway") << "midway" << true;
        QTest::newRow("the last byte") << "last byte" << false;
    }
    void aFullDiskEndsTheFileOrRemovesIt() {
        QFETCH(QString, fullAt);
        QFETCH(bool, kept);
        TempFolder dir;
        const QString folder = QString::fromStdString(dir.path());
        const QString whole = QString::fromStdString(dir / "whole.gif");
        {
            GifRecorder recorder(1);
            QVERIFY(recorder.start(created(whole), milliseconds(0)));
            playForty(recorder);
            QVERIFY(recorder.stop(kFortyEnd));
        }
        // A complete recording of the same forty pictures gives the size from which the limits are
        // worked out, and the frames that a shortened file is compared with.
        const auto size = std::uint64_t(QFileInfo(whole).size());
        const QString allFrames = describe(decode(whole).frames, 1);

        const QString path = QString::fromStdString(dir / "r.gif");
        // A GIF's signature and screen descriptor take 13 bytes, so a limit of 10 falls inside
        // them. With size - 1, everything but the final byte fits.
        FullDisk disk(fullAt == "header" ? 10 : fullAt == "midway" ? size / 2 : size - 1);
        GifRecorder recorder(1);
        QStringList reported;
        recorder.setFailureHandler([&](const QString &error) { reported << error; });
        // With so little room the failure may already come from start(); the checks after this
        // block hold for that case as well.
        if (recorder.start(created(path, disk), milliseconds(0))) {
            playForty(recorder);
            // Whether the failure is known by now depends on when the recorder learns of it, so
            // both outcomes are allowed.
            if (recorder.recording()) {
                QVERIFY(!recorder.stop(kFortyEnd));
                QCOMPARE(reported, QStringList{}); // stop's own result, not reported twice
            } else {
                // The handler has to be called exactly once, with the same text that lastFailure()
                // keeps.
                QCOMPARE(reported, QStringList{recorder.lastFailure().value_or(QString())});
            }
        }
        QVERIFY(!recorder.recording());
        const QString error = recorder.lastFailure().value_or(QString());
        QVERIFY2(error.contains(QStringLiteral("no space left on the device that holds the "
                                               "folder %1")
                                    .arg(QDir::toNativeSeparators(folder))),
                 qPrintable(error));
        QCOMPARE(QFileInfo::exists(path), kept);
        if (!kept) {
            QVERIFY2(error.contains(QStringLiteral("The unfinished file r.gif was removed")),
                     qPrintable(error));
            return;
        }
        const DecodedGif gif = decode(path);
        QVERIFY2(gif.error.isEmpty(), qPrintable(gif.error));
        QVERIFY(!gif.frames.empty());
        const QString frames = describe(gif.frames, 1);
        // The added space makes the match end between two frames: "A2" must not pass as the start
        // of "A20". It also demands that at least one frame is missing, since the full list has no
        // space at its end.
        QVERIFY2(allFrames.startsWith(frames + ' '), qPrintable(frames));
        int delays = 0;
        for (const GifFrame &frame : gif.frames)
            delays += frame.delay;
        // Delays are in hundredths of a second, so 15 frames of 2 units make 0.3 seconds. The
        // message has to agree with what the decoded file really plays.
        QVERIFY2(error.contains(QStringLiteral("The file r.gif keeps the first %1 seconds.")
                                    .arg(delays / 100.0, 0, 'f', 1)),
                 qPrintable(error));
    }

    // The file deleted while it is recorded, alone or with its folder: writing on would lose
    // everything without a word. The recording ends, by itself or at stop, and says so.
    void aDeletedFileEndsTheRecording_data() {
        QTest::addColumn<bool>("folderToo");
        QTest::addColumn<bool>("framesAfter");
        QTest::newRow("the file, then more frames") << false << true;
        QTest::newRow("the folder, then more frames") << true << true;
        // With no picture after the deletion, stop() is the only call left that can notice it.
        QTest::newRow("the folder, then the stop") << true << false;
    }
    void aDeletedFileEndsTheRecording() {
#ifdef _WIN32
        QSKIP("Windows does not delete a file that is open");
#endif
        QFETCH(bool, folderToo);
        QFETCH(bool, framesAfter);
        TempFolder dir;
        // A folder inside the temporary one, so that it can be deleted with the file while the
        // temporary folder itself stays.
        const QString folder = QString::fromStdString(dir / "pictures");
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/r.gif");
        GifRecorder recorder(1);
        QStringList reported;
        recorder.setFailureHandler([&](const QString &error) { reported << error; });
        QVERIFY(recorder.start(created(path), milliseconds(0)));
        recorder.showPicture(picture('A'), milliseconds(0));
        recorder.showPicture(picture('B'), milliseconds(20));
        if (folderToo)
            std::filesystem::remove_all(folder.toStdString());
        else
            QVERIFY(QFile::remove(path));
        // The times start again at 0 after the picture at 20 ms, which the recorder takes as a
        // restarted clock.
        if (framesAfter)
            playForty(recorder);
        if (recorder.recording()) {
            QVERIFY(!recorder.stop(kFortyEnd));
            QCOMPARE(reported, QStringList{}); // stop's own result, not reported twice
        } else {
            QCOMPARE(reported, QStringList{recorder.lastFailure().value_or(QString())});
        }
        QVERIFY(!recorder.recording());
        const QString error = recorder.lastFailure().value_or(QString());
        // The wording tells the two cases apart: "deleted from the folder" when only the file is
        // gone, "deleted with the folder" when both are.
        QVERIFY2(
            error.contains(QStringLiteral("its file r.gif was deleted %1 the folder %2")
                               .arg(folderToo ? "with" : "from", QDir::toNativeSeparators(folder))),
            qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("recorded are lost")), qPrintable(error));
    }
};

QTEST_MAIN(GifRecorderTest)
#include "gif_recorder_test.moc"
