// SPDX-License-Identifier: MIT
// Saved pictures: the PNG files' pixels, their names with the game and the time that never
// replace a file, failures, and the folder they go to: the default one made when missing, one
// the user chose kept.
#include "frontend/record/capture_folder.h"
#include "frontend/record/screenshot_saver.h"
#include "frontend/settings/settings_record.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <filesystem>

namespace {

const QDateTime kWhen(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
const QString kStem = QStringLiteral("glowtile-20240305-140709-042");

class FakeFolderDialog : public FolderDialog {
  public:
    QStringList answers; // taken in order; empty means cancel
    int shown = 0;
    QString startedIn;
    QString chooseFolder(QWidget *, const QString &directory) override {
        ++shown;
        startedIn = directory;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

QString folderOf(const TempFolder &dir) {
    return QString::fromStdString(dir.path());
}

QStringList namesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
}

QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QString noSpaceIn(const QString &folder) {
    return QStringLiteral("no space left on the device that holds the folder %1")
        .arg(QDir::toNativeSeparators(folder));
}

LedColours knownColours() {
    Picture picture{};
    for (int i = 0; i < kLedCount; ++i)
        picture[std::size_t(i)] = std::uint8_t(i % 17);
    return ledColours(picture);
}

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT
  private slots:
    void savesBothScalesWithTheirPixels() {
        TempFolder dir;
        ScreenshotSaver saver([] { return kWhen; });
        const LedColours colours = knownColours();
        const auto result = saver.save(colours, folderOf(dir));
        QVERIFY2(result, qPrintable(result.errorOrEmpty()));
        QCOMPARE(namesIn(folderOf(dir)), QStringList({kStem + ".png", kStem + "@3x.png"}));
        QCOMPARE(*result, QStringList({QDir(folderOf(dir)).filePath(kStem + ".png"),
                                       QDir(folderOf(dir)).filePath(kStem + "@3x.png")}));
        const int scales[] = {1, ScreenshotSaver::kLargeScale};
        for (int k = 0; k < 2; ++k) {
            QImage saved(result->at(k));
            saved.setDevicePixelRatio(1); // Qt reads the "@3x" in the name as a pixel ratio
            QCOMPARE(saved.size(), QSize(329, 409) * scales[k]);
            PanelRaster raster(scales[k]);
            for (int i : {0, 15, 16, 300, kLedCount - 1})
                QCOMPARE(saved.pixelColor(raster.ledRect(i).center()),
                         QColor(colours[std::size_t(i)], 0, 0));
            QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), raster.render(colours));
        }
    }

    // Names already in the folder, and the names the next picture gets.
    void neverReplacesAFile_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("expected");
        const QString s = kStem;
        QTest::newRow("free") << QStringList{} << QStringList{s + ".png", s + "@3x.png"};
        QTest::newRow("taken") << QStringList{s + ".png", s + "@3x.png"}
                               << QStringList{s + "-2.png", s + "-2@3x.png"};
        QTest::newRow("only the large one taken, both move on")
            << QStringList{s + "@3x.png"} << QStringList{s + "-2.png", s + "-2@3x.png"};
        QTest::newRow("-2 taken too")
            << QStringList{s + ".png", s + "-2.png"} << QStringList{s + "-3.png", s + "-3@3x.png"};
    }
    void neverReplacesAFile() {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, expected);
        TempFolder dir;
        const QDir folder(folderOf(dir));
        for (const QString &name : existing) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        ScreenshotSaver saver([] { return kWhen; });
        const auto result = saver.save(knownColours(), folder.path());
        QVERIFY2(result, qPrintable(result.errorOrEmpty()));
        QCOMPARE(*result,
                 QStringList({folder.filePath(expected[0]), folder.filePath(expected[1])}));
        for (const QString &name : existing) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("keep"));
        }
        QCOMPARE(namesIn(folder.path()).size(), existing.size() + 2);
    }

    // Another user who can write in the folder puts a link where the picture goes, pointing at
    // a file of the user's; the picture must neither replace nor create that file.
    void linksAtTheNameAreNeverFollowed_data() {
        QTest::addColumn<bool>("victimExists");
        QTest::newRow("a link to a file") << true;
        QTest::newRow("a link to nothing yet") << false;
    }
    void linksAtTheNameAreNeverFollowed() {
#ifdef _WIN32
        QSKIP("Links need a privilege on Windows");
#endif
        QFETCH(bool, victimExists);
        TempFolder dir;
        const QDir folder(folderOf(dir));
        const QString victim = folder.filePath(QStringLiteral("victim.txt"));
        if (victimExists)
            dir.write("victim.txt", "the user's own text");
        std::filesystem::create_symlink(victim.toStdString(),
                                        folder.filePath(kStem + ".png").toStdString());
        const auto result =
            ScreenshotSaver([] { return kWhen; }).save(knownColours(), folder.path());
        QVERIFY2(result, qPrintable(result.errorOrEmpty()));
        QCOMPARE(result->front(), folder.filePath(kStem + "-2.png"));
        QCOMPARE(QFileInfo(victim).exists(), victimExists);
        if (victimExists)
            QCOMPARE(contentsOf(victim), QByteArray("the user's own text"));
        QVERIFY(QFileInfo(folder.filePath(kStem + ".png")).isSymLink());
    }

    // The same swap after the name was claimed, just before the picture is written: the
    // picture goes to the file that was created or nowhere, and the user is told.
    void aNameSwappedForALinkIsNotWrittenThrough() {
#ifdef _WIN32
        QSKIP("Links need a privilege on Windows");
#endif
        TempFolder dir;
        const QDir folder(folderOf(dir));
        const QString victim = QString::fromStdString(dir.write("victim.txt", "keep"));
        FullDisk disk(1 << 30);
        disk.beforeFirstWrite = [&](NewFile &file) {
            std::filesystem::remove(file.path());
            std::filesystem::create_symlink(victim.toStdString(), file.path());
        };
        const auto result =
            ScreenshotSaver([] { return kWhen; }, disk).save(knownColours(), folder.path());
        QVERIFY(!result);
        QVERIFY2(result.error().contains(QStringLiteral("was deleted while it was written")),
                 qPrintable(result.error()));
        QCOMPARE(contentsOf(victim), QByteArray("keep"));
        // The link is not ours to remove; our own other picture is gone.
        QCOMPARE(namesIn(folder.path()), QStringList({kStem + ".png", "victim.txt"}));
        QVERIFY(QFileInfo(folder.filePath(kStem + ".png")).isSymLink());
    }

    // A disk that fills up while the first or the second picture is written: the message
    // says so in words, with the folder, and no picture is left, whole or partial.
    void aFullDiskLeavesNoPicture_data() {
        QTest::addColumn<bool>("firstFits");
        QTest::newRow("while the first picture is written") << false;
        QTest::newRow("while the second picture is written") << true;
    }
    void aFullDiskLeavesNoPicture() {
        QFETCH(bool, firstFits);
        TempFolder dir;
        const QString folder = folderOf(dir);
        std::uint64_t room = 100;
        if (firstFits) {
            TempFolder sizes;
            const auto whole =
                ScreenshotSaver([] { return kWhen; }).save(knownColours(), folderOf(sizes));
            QVERIFY(whole.ok());
            room = std::uint64_t(QFileInfo(whole->front()).size()) + 1;
        }
        FullDisk disk(room);
        const auto result =
            ScreenshotSaver([] { return kWhen; }, disk).save(knownColours(), folder);
        QVERIFY(!result);
        QVERIFY2(result.error().contains(noSpaceIn(folder)), qPrintable(result.error()));
        QVERIFY2(result.error().contains(QStringLiteral("No file was kept")),
                 qPrintable(result.error()));
        QCOMPARE(namesIn(folder), QStringList{});
    }

    void unusableFolderIsAnErrorAndLeavesNothing() {
        TempFolder dir;
        const QString notAFolder = QDir(folderOf(dir)).filePath("file");
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ScreenshotSaver saver([] { return kWhen; });
        for (const QString &folder : {notAFolder, QDir(folderOf(dir)).filePath("missing")}) {
            const auto result = saver.save(knownColours(), folder);
            QVERIFY(!result);
            QVERIFY2(result.error().contains(QDir::toNativeSeparators(folder)),
                     qPrintable(result.error()));
        }
        QCOMPARE(namesIn(folderOf(dir)), QStringList{"file"});
    }

    void theGamesNameComesFirst() {
        TempFolder dir;
        ScreenshotSaver saver([] { return kWhen; });
        const auto result =
            saver.save(knownColours(), folderOf(dir), QStringLiteral("/games/pong.gtbin"));
        QVERIFY2(result.ok(), qPrintable(result.errorOrEmpty()));
        QCOMPARE(namesIn(folderOf(dir)),
                 QStringList({"pong-20240305-140709-042.png", "pong-20240305-140709-042@3x.png"}));
    }

    void theDefaultFolderIsMadeWhenMissing() {
        TempFolder dir;
        FakeFolderDialog dialog;
        const QString home = folderOf(dir);
        CaptureFolder folder(dialog, {home + "/Pictures", home, nullptr});
        QCOMPARE(folder.folder(nullptr), home + "/Pictures/GLOWtile Simulator");
        QVERIFY(QFileInfo(home + "/Pictures/GLOWtile Simulator").isDir());
        QCOMPARE(dialog.shown, 0);
        // A desktop without a pictures folder: the home folder.
        CaptureFolder homeOnly(dialog, {QString(), home, nullptr});
        QCOMPARE(homeOnly.folder(nullptr), home + "/GLOWtile Simulator");
        QCOMPARE(dialog.shown, 0);
    }

    void aDefaultThatCannotBeMadeIsAskedFor() {
        TempFolder dir;
        const QString home = folderOf(dir);
        QFile blocker(home + "/Pictures");
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would be
        blocker.close();
        FakeFolderDialog dialog;
        CaptureFolder folder(dialog, {home + "/Pictures", home, nullptr});
        QCOMPARE(folder.folder(nullptr), QString()); // cancelled
        dialog.answers = {home};
        QCOMPARE(folder.folder(nullptr), home);
        QCOMPARE(folder.folder(nullptr), home); // kept for the run
        QCOMPARE(dialog.shown, 2);
        QCOMPARE(dialog.startedIn, home);
    }

    void aChosenFolderIsKeptInTheSettings() {
        TempFolder dir;
        const QString home = folderOf(dir);
        const QString chosen = home + "/mine";
        QVERIFY(QDir().mkpath(chosen));
        const QString file = home + "/settings.ini";
        FakeFolderDialog dialog;
        {
            SettingsRecord settings(file);
            CaptureFolder folder(dialog, {home + "/Pictures", home, &settings});
            QVERIFY(!folder.choose(nullptr)); // cancelled: nothing changes
            QCOMPARE(dialog.startedIn, home); // the default is not made just to start there
            QCOMPARE(folder.folder(nullptr), home + "/Pictures/GLOWtile Simulator");
            dialog.answers = {chosen};
            QVERIFY(folder.choose(nullptr));
            QCOMPARE(dialog.startedIn, home + "/Pictures/GLOWtile Simulator");
            QCOMPARE(folder.folder(nullptr), chosen);
        }
        // The next start uses it, and the dialog starts there.
        SettingsRecord settings(file);
        CaptureFolder next(dialog, {home + "/Pictures", home, &settings});
        QCOMPARE(next.folder(nullptr), chosen);
        next.choose(nullptr);
        QCOMPARE(dialog.startedIn, chosen);
        // Gone (a drive unplugged): the default meanwhile, without making the chosen one again;
        // it counts once it is back.
        QVERIFY(QDir(chosen).removeRecursively());
        QCOMPARE(next.folder(nullptr), home + "/Pictures/GLOWtile Simulator");
        QVERIFY(!QFileInfo::exists(chosen));
        QVERIFY(QDir().mkpath(chosen));
        QCOMPARE(next.folder(nullptr), chosen);
        QCOMPARE(dialog.shown, 3);
    }
};

QTEST_MAIN(ScreenshotTest)
#include "screenshot_test.moc"
