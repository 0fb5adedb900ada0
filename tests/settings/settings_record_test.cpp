// SPDX-License-Identifier: MIT
// The settings record: the key map written and read back, every kind of key map and file that
// must be refused as a whole, and the window's own settings kept beside it.
#include "frontend/settings/settings_record.h"
#include "tests/support/settings_edits.h"
#include "tests/support/temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <filesystem>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr std::uint16_t kQ = 0x51, kUpArrow = 0x26;

// The defaults as the program saves them, then changed behind its back.
void saveDefaultsAndEdit(const QString &file, const SettingsEdit &edit) {
    QVERIFY(SettingsRecord(file).saveKeyMap(KeyMap::defaults()));
    editSettings(file, "keyMap", edit);
}

} // namespace

class SettingsRecordTest : public QObject {
    Q_OBJECT
  private slots:
    void nothingSavedIsNoProblem() {
        TempFolder dir;
        const SavedKeyMap saved = SettingsRecord(fileIn(dir, "none.ini")).keyMap();
        QVERIFY(saved);
        QCOMPARE(*saved, std::nullopt);

        // A configuration with other entries but no key map is the same.
        const QString other = fileIn(dir, "other.ini");
        QSettings(other, QSettings::IniFormat).setValue(QStringLiteral("window/zoom"), 2);
        const SavedKeyMap otherGroups = SettingsRecord(other).keyMap();
        QVERIFY(otherGroups);
        QCOMPARE(*otherGroups, std::nullopt);
    }

    void roundTrip() {
        TempFolder dir;
        const QString file = fileIn(dir, "keys.ini");
        KeyMap changed = KeyMap::defaults();
        changed.assign(padInput(0, 4), kUpArrow); // takes it from the second pad's Up
        changed.assign(buttonInput(0), kQ);
        for (const KeyMap &map : {KeyMap::defaults(), changed}) {
            QVERIFY(SettingsRecord(file).saveKeyMap(map));
            const SavedKeyMap saved = SettingsRecord(file).keyMap();
            QVERIFY2(saved, qPrintable(saved.errorOrEmpty()));
            QCOMPARE(*saved, std::optional(map));
        }
        // Stored by the inputs' stable names, an input without a key as 0.
        QSettings raw(file, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("keyMap/version")).toInt(), 1);
        QCOMPARE(raw.value(QStringLiteral("keyMap/button1")).toInt(), int(kQ));
        QCOMPARE(raw.value(QStringLiteral("keyMap/pad2.up")).toInt(), 0);
        QCOMPARE(raw.allKeys().size(), 1 + kDeviceInputCount);
    }

    void unusableMapsAreRefusedWhole_data() {
        QTest::addColumn<SettingsEdit>("edit");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no version") << without("version") << "no format version";
        QTest::newRow("a later version") << with("version", 2) << "format version 2";
        QTest::newRow("version as text") << with("version", "one") << "no format version";
        QTest::newRow("unknown input") << with("pad3.b", 70) << "unknown input \"pad3.b\"";
        QTest::newRow("an entry below the map")
            << with("extra/pad1.b", 70) << "unknown entry \"extra\"";
        QTest::newRow("input missing") << without("pad2.r") << "no key for \"pad2.r\"";
        QTest::newRow("key as text") << with("pad1.b", "F") << "\"pad1.b\" is not a key code";
        QTest::newRow("key as a list")
            << with("pad1.b", QStringList{"70", "71"}) << "\"pad1.b\" is not a key code";
        QTest::newRow("key too large") << with("button1", 255) << "out of range (255)";
        QTest::newRow("key negative") << with("button1", -1) << "out of range (-1)";
        QTest::newRow("a key bound twice") << with("pad1.y", 0x46) << "the key F to two inputs";
        QTest::newRow("a reserved key") << with("button1", 0x74) << "own key f5 to \"button1\"";
    }
    void unusableMapsAreRefusedWhole() {
        QFETCH(SettingsEdit, edit);
        QFETCH(QString, problem);
        TempFolder dir;
        const QString file = fileIn(dir, "keys.ini");
        saveDefaultsAndEdit(file, edit);
        const SavedKeyMap saved = SettingsRecord(file).keyMap();
        QVERIFY(!saved);
        QVERIFY2(saved.error().contains(problem), qPrintable(saved.error()));
    }

    // Bytes that were never written as settings are reported, also where the INI reader
    // would take them for a file without entries and say nothing.
    void aFileThatIsNoSettingsFileIsReported_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a map's name, then junk") << QByteArray("[keyMap]\n\xFF\x00=\nv\n", 16);
        QTest::newRow("junk without entries")
            << QByteArray("\x89\x01\x7F\xE3\x1B\x05q\x9C\x10\xF2\x03", 11);
    }
    void aFileThatIsNoSettingsFileIsReported() {
        QFETCH(QByteArray, bytes);
        TempFolder dir;
        const std::string path = dir.write(
            "keys.ini", std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                  std::size_t(bytes.size())));
        const SavedKeyMap saved = SettingsRecord(QString::fromStdString(path)).keyMap();
        QVERIFY(!saved);
        QVERIFY2(saved.error().contains(QStringLiteral("not a text file")),
                 qPrintable(saved.error()));
    }

    // People keep their settings in a folder of their own and link to it: the link stays, and
    // the file it points to holds the map.
    void aLinkedFileIsWrittenAndTheLinkKept() {
#ifdef _WIN32
        QSKIP("Links need a privilege on Windows");
#endif
        TempFolder dir;
        const std::string target = dir.write("kept.ini", "[window]\nzoom=2\n");
        const QString link = fileIn(dir, "keys.ini");
        std::filesystem::create_symlink(target, link.toStdString());
        QVERIFY(SettingsRecord(link).saveKeyMap(KeyMap::defaults()));
        QVERIFY(QFileInfo(link).isSymLink());
        QSettings raw(QString::fromStdString(target), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("keyMap/version")).toInt(), 1);
        QCOMPARE(raw.value(QStringLiteral("window/zoom")).toInt(), 2);
        QCOMPARE(SettingsRecord(link).keyMap().value(), std::optional(KeyMap::defaults()));
    }

    // A settings name that leads to a folder or a named pipe (or, for root, a device): reading
    // it would never end and saving would replace it. It is reported and left as it is.
    void anythingButARegularFileIsLeftAlone_data() {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<bool>("throughALink");
        QTest::newRow("a folder") << false << false;
#ifndef _WIN32
        // Windows has no named pipes among its files, and links need a privilege there.
        QTest::newRow("a named pipe") << true << false;
        QTest::newRow("a link to a folder") << false << true;
        QTest::newRow("a link to a named pipe") << true << true;
#endif
    }
    void anythingButARegularFileIsLeftAlone() {
        QFETCH(bool, pipe);
        QFETCH(bool, throughALink);
        TempFolder dir;
        const std::string thing = dir / "thing";
#ifndef _WIN32
        if (pipe)
            QCOMPARE(mkfifo(thing.c_str(), 0600), 0);
        else
#endif
            QVERIFY(std::filesystem::create_directory(thing));
        const QString file = throughALink ? fileIn(dir, "keys.ini") : QString::fromStdString(thing);
        if (throughALink)
            std::filesystem::create_symlink(thing, file.toStdString());

        SettingsRecord settings(file);
        const SavedKeyMap saved = settings.keyMap();
        QVERIFY(!saved);
        QVERIFY2(saved.error().contains(QStringLiteral("not a regular file")),
                 qPrintable(saved.error()));
        const auto written = settings.saveKeyMap(KeyMap::defaults());
        QVERIFY(!written);
        QVERIFY2(written.error().contains(QStringLiteral("not a regular file")),
                 qPrintable(written.error()));
        QCOMPARE(QFileInfo(file).isSymLink(), throughALink);
        const auto type = std::filesystem::status(thing).type();
        QCOMPARE(type,
                 pipe ? std::filesystem::file_type::fifo : std::filesystem::file_type::directory);
        QCOMPARE(QDir(QString::fromStdString(dir.path()))
                     .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                     .size(),
                 throughALink ? 2 : 1);
    }

    // The window's own settings beside the keys: written at once, read back by the next start,
    // a single recent game (which the INI file gives back as plain text) included.
    void theWindowsSettingsAreKeptBesideTheKeys() {
        TempFolder dir;
        const QString file = fileIn(dir, "settings.ini");
        const QStringList games{QStringLiteral("/g/a.gtbin"), QStringLiteral("/g/b.gtbin")};
        {
            SettingsRecord record(file);
            QCOMPARE(record.zoom(), 0);
            QVERIFY(!record.reloadOnChange());
            QVERIFY(record.saveKeyMap(KeyMap::defaults()));
            record.saveRecentGames(games);
            record.saveZoom(3);
            record.savePictureFolder(QStringLiteral("/pictures/mine"));
            record.saveReloadOnChange(true);
        }
        SettingsRecord next(file);
        QCOMPARE(next.keyMap().value(), std::optional(KeyMap::defaults()));
        QCOMPARE(next.recentGames(), games);
        QCOMPARE(next.zoom(), 3);
        QCOMPARE(next.pictureFolder(), QStringLiteral("/pictures/mine"));
        QVERIFY(next.reloadOnChange());
        QSettings raw(file, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("view/zoom")).toInt(), 3);
        QCOMPARE(raw.value(QStringLiteral("captures/folder")).toString(),
                 QStringLiteral("/pictures/mine"));

        // One game, then none: an empty list leaves nothing of it behind.
        next.saveRecentGames({games.front()});
        QCOMPARE(SettingsRecord(file).recentGames(), QStringList{games.front()});
        next.saveRecentGames({});
        QVERIFY(!QSettings(file, QSettings::IniFormat).contains("recentGames/files"));
    }

    // The file is read once: what changes in it later reaches no part of the run, and saving
    // one group keeps what others wrote meanwhile.
    // Going back starts from a follower unless the file switches it off; what QSettings reads
    // as true or false is taken, nothing at all is on.
    void theFollowerIsOnUnlessSwitchedOff_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("on");
        QTest::newRow("nothing written") << QString() << true;
        QTest::newRow("false") << QStringLiteral("false") << false;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("true") << QStringLiteral("true") << true;
    }
    void theFollowerIsOnUnlessSwitchedOff() {
        QFETCH(QString, written);
        QFETCH(bool, on);
        TempFolder dir;
        const QString file = fileIn(dir, "settings.ini");
        {
            QSettings raw(file, QSettings::IniFormat);
            raw.setValue(QStringLiteral("view/zoom"), 2);
            if (!written.isNull())
                raw.setValue(QStringLiteral("rewind/follower"), written);
        }
        QCOMPARE(SettingsRecord(file).rewindFollower(), on);
    }

    void theFileIsReadOnceAndEachSaveTouchesItsOwnEntries() {
        TempFolder dir;
        const QString file = fileIn(dir, "settings.ini");
        QVERIFY(SettingsRecord(file).saveKeyMap(KeyMap::defaults()));
        SettingsRecord record(file);
        QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("keyMap/version"), 9);
        QCOMPARE(record.keyMap().value(), std::optional(KeyMap::defaults()));
        record.saveZoom(2);
        QSettings raw(file, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("keyMap/version")).toInt(), 9);
        QCOMPARE(raw.value(QStringLiteral("view/zoom")).toInt(), 2);
    }

    // No regular file, or no file at all: every change lasts for the run, and nothing is
    // written.
    void withoutAUsableFileChangesLastForTheRun() {
        TempFolder dir;
        const std::string folder = dir / "settings.ini";
        QVERIFY(std::filesystem::create_directory(folder));
        SettingsRecord notAFile(QString::fromStdString(folder));
        SettingsRecord runOnly(SettingsRecord::ForThisRun{});
        for (SettingsRecord *record : {&notAFile, &runOnly}) {
            record->saveZoom(4);
            record->saveRecentGames({QStringLiteral("/g/a.gtbin")});
            record->saveReloadOnChange(true);
            QCOMPARE(record->zoom(), 4);
            QCOMPARE(record->recentGames(), QStringList{QStringLiteral("/g/a.gtbin")});
            QVERIFY(record->reloadOnChange());
        }
        QVERIFY(runOnly.saveKeyMap(KeyMap::defaults()));
        QCOMPARE(runOnly.location(), QString());
        QVERIFY(QDir(QString::fromStdString(folder)).isEmpty());
    }

    // Keys that were refused leave the file for the user to look at: the window's settings
    // last for the run until the keys are changed, which replaces them.
    void aFileWithRefusedKeysIsLeftAsItIs() {
        TempFolder dir;
        const std::string path = dir.write("settings.ini", "[keyMap]\nversion=2\n");
        const QString file = QString::fromStdString(path);
        SettingsRecord record(file);
        QVERIFY(!record.keyMap());
        record.saveZoom(2);
        record.saveRecentGames({QStringLiteral("/g/a.gtbin")});
        QCOMPARE(record.zoom(), 2);
        {
            QFile in(file);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), QByteArray("[keyMap]\nversion=2\n"));
        }
        QVERIFY(record.saveKeyMap(KeyMap::defaults()));
        record.saveZoom(3);
        QCOMPARE(SettingsRecord(file).zoom(), 3);
        QCOMPARE(SettingsRecord(file).keyMap().value(), std::optional(KeyMap::defaults()));
    }

    // Whoever uses a setting hears each change once it is written, in the order they began to
    // listen, for as long as they keep listening; a save of the value kept is no change. One
    // that hears may stop another, which then hears no more; either may outlive the record.
    void listenersHearEachChangeWhileTheyListen() {
        TempFolder dir;
        const QString file = fileIn(dir, "settings.ini");
        QStringList heard;
        Listening kept;
        {
            SettingsRecord record(file);
            Listening second;
            Listening first = record.listenToFastForwardSpeed([&](int speed) {
                heard << QStringLiteral("first %1 (file %2)")
                             .arg(speed)
                             .arg(SettingsRecord(file).fastForwardSpeed());
                if (speed == 2)
                    second.reset();
            });
            second = record.listenToFastForwardSpeed(
                [&](int speed) { heard << QStringLiteral("second %1").arg(speed); });
            kept = record.listenToReloadOnChange(
                [&](bool on) { heard << QStringLiteral("reload %1").arg(on); });
            record.saveFastForwardSpeed(16);
            record.saveFastForwardSpeed(16);
            record.saveReloadOnChange(false);
            record.saveReloadOnChange(true);
            record.saveFastForwardSpeed(2);
            record.saveFastForwardSpeed(8);
            first.reset();
            record.saveFastForwardSpeed(4);
        }
        QCOMPARE(heard, (QStringList{"first 16 (file 16)", "second 16", "reload 1",
                                     "first 2 (file 2)", "first 8 (file 8)"}));
        kept.reset();
    }

    // The program's own settings stay where Qt has always kept them.
    void theUsersSettingsAreWhereQtKeepsThem() {
        QCoreApplication::setOrganizationName(QStringLiteral("GLOWtile"));
        QCoreApplication::setApplicationName(QStringLiteral("GLOWtile-Simulator"));
        QCOMPARE(SettingsRecord().location(), QSettings().fileName());
    }
};

QTEST_APPLESS_MAIN(SettingsRecordTest)
#include "settings_record_test.moc"
