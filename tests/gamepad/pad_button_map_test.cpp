// SPDX-License-Identifier: MIT
// The pad button maps: the SNES positions by default, a controller button moved from the pad
// button that had it, and the saved maps read back or refused whole.
#include "frontend/settings/settings_record.h"
#include "tests/support/settings_edits.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

// Checks the map between controller buttons and their targets as a value first, then its saved
// form in a settings file. The value tests assign and clear buttons and look at both directions of
// the map, along with what assign() says was displaced. The file tests save through a
// SettingsRecord and read back through a new one, so the compared maps have passed through the
// file. Refusals are driven by data rows, where one edit spoils a file that was valid and the row
// names a piece of the message the read must give. Tests that write files make their own
// TempFolder, so none sees another's settings.
class PadButtonMapTest : public QObject {
    Q_OBJECT
  private slots:
    void defaultsAreTheSnesPositions() {
        const PadButtonMap map = PadButtonMap::defaults();
        // The two look-ups are checked against the same row, so a map that is right in one
        // direction and stale in the other fails.
        for (const ButtonMapping &row : kButtonMap) {
            QCOMPARE(map.padButtonFor(int(row.controller)), std::optional(row.pad));
            QCOMPARE(map.controllerButtonFor(row.pad), std::optional(row.controller));
        }
        // Guide has no pad button by default. The next two indexes lie just outside the
        // controller's range at either end, and must find nothing instead of being used to read
        // the map.
        QCOMPARE(map.padButtonFor(int(ControllerButton::Guide)), std::nullopt);
        QCOMPARE(map.padButtonFor(-1), std::nullopt);
        QCOMPARE(map.padButtonFor(kControllerButtonCount), std::nullopt);
    }

    void assignMovesAControllerButton() {
        PadButtonMap map = PadButtonMap::defaults();
        // The right button was A's: A is left without one.
        QCOMPARE(map.assign(PadButton::B, ControllerButton::East),
                 std::optional(padTarget(PadButton::A)));
        QCOMPARE(map.controllerButtonFor(PadButton::A), std::nullopt);
        QCOMPARE(map.padButtonFor(int(ControllerButton::East)), std::optional(PadButton::B));
        // The bottom button, B's before, presses nothing now.
        QCOMPARE(map.padButtonFor(int(ControllerButton::South)), std::nullopt);
        // Its own button again, and a clear, take nothing from anyone.
        QCOMPARE(map.assign(PadButton::B, ControllerButton::East), std::nullopt);
        // Assigning nullopt is how a button is cleared, and the next check shows that the old
        // look-up by East is gone with it.
        QCOMPARE(map.assign(PadButton::B, std::nullopt), std::nullopt);
        QCOMPARE(map.padButtonFor(int(ControllerButton::East)), std::nullopt);

        // A device button takes a controller button as a pad button does, and gives it up.
        QCOMPARE(map.assign(buttonTarget(2), ControllerButton::North),
                 std::optional(padTarget(PadButton::X)));
        // targetFor() answers for device buttons as well as pad buttons, while padButtonFor()
        // knows pad buttons alone. North therefore has a target here and yet no pad button.
        QCOMPARE(map.targetFor(int(ControllerButton::North)), std::optional(buttonTarget(2)));
        QCOMPARE(map.padButtonFor(int(ControllerButton::North)), std::nullopt);
        // The loser is named whatever its kind, so here a pad button's assign() returns a device
        // button.
        QCOMPARE(map.assign(PadButton::Y, ControllerButton::North), std::optional(buttonTarget(2)));
        // Device buttons start without a controller button, so a default map presses pad buttons
        // only.
        for (int i = 0; i < kButtonCount; ++i)
            QCOMPARE(PadButtonMap::defaults().controllerButtonFor(buttonTarget(i)), std::nullopt);
    }

    void roundTrip() {
        TempFolder dir;
        const QString file = fileIn(dir, "pads.ini");
        PadButtonMaps changed = defaultPadButtonMaps();
        // Guide is free by default, so nothing else loses a button, and clearing A gives the file
        // an input with no button. The changes are to index 1, which is stored as pad2.
        changed[1].assign(PadButton::Start, ControllerButton::Guide);
        changed[1].assign(PadButton::A, std::nullopt);
        // The file has one entry per device button and not one per pad. Both maps must therefore
        // agree on them, or the maps read back could not equal the ones saved.
        for (PadButtonMap &map : changed) // the device's buttons: alike in both
            map.assign(buttonTarget(7), ControllerButton::RightStick);
        // Both passes write the same file, so the second save must also overwrite what the first
        // left, such as the button that pad2.a had.
        for (const PadButtonMaps &maps : {defaultPadButtonMaps(), changed}) {
            QVERIFY(SettingsRecord(file).savePadMaps(maps));
            const SavedPadMaps saved = SettingsRecord(file).padMaps();
            QVERIFY2(saved.ok(), qPrintable(saved.errorOrEmpty()));
            // The result has two layers: ok() tells whether the read worked, and the optional
            // inside whether any maps were saved at all.
            QVERIFY(*saved == std::optional(maps));
        }
        // By the inputs' and the buttons' stable names; none as an empty text.
        QSettings raw(file, QSettings::IniFormat);
        // The file now holds the maps saved last, which are the changed ones. Names count from 1,
        // so buttonTarget(7) appears as button8.
        QCOMPARE(raw.value(QStringLiteral("padMap/pad2.start")).toString(), "guide");
        QCOMPARE(raw.value(QStringLiteral("padMap/pad2.a")).toString(), "");
        QCOMPARE(raw.value(QStringLiteral("padMap/pad1.b")).toString(), "south");
        QCOMPARE(raw.value(QStringLiteral("padMap/button8")).toString(), "rightstick");
        QCOMPARE(raw.value(QStringLiteral("padMap/button1")).toString(), "");
        // One version, one entry per device button and one per button of each pad. Inputs without
        // a button are counted too, which lets the reader tell a cleared input from a missing
        // entry.
        QCOMPARE(raw.allKeys().size(), 1 + kButtonCount + kPadCount * kPadButtonCount);
    }

    void keysAndPadsShareTheFileWithoutHarm() {
        TempFolder dir;
        const QString file = fileIn(dir, "settings.ini");
        QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("keyMap/version"), 1);
        // A file that holds other settings is no error: the read succeeds and its optional is
        // empty, so the caller can use the defaults.
        QVERIFY(SettingsRecord(file).padMaps().ok());
        QCOMPARE(*SettingsRecord(file).padMaps(), std::nullopt);
        QVERIFY(SettingsRecord(file).savePadMaps(defaultPadButtonMaps()));
        // Saving the pad maps must replace its own group and leave the key map's entries in the
        // same file as they were.
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("keyMap/version").toInt(), 1);
    }

    void unusableMapsAreRefusedWhole_data() {
        QTest::addColumn<SettingsEdit>("edit");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no version") << without("version") << "no format version";
        QTest::newRow("a later version") << with("version", 2) << "format version 2";
        QTest::newRow("unknown input") << with("pad3.b", "south") << "unknown input \"pad3.b\"";
        // "south" already belongs to pad1.b in the defaults. Device buttons and pad buttons share
        // one set of controller buttons, so the second use is a clash although the inputs differ
        // in kind.
        QTest::newRow("a device button with a pad's button")
            << with("button1", "south") << "\"south\" to two inputs";
        // The slash makes a group "x" inside the map. Its last part is a valid input name, but the
        // entry is still refused under the name of the group.
        QTest::newRow("an entry below the map") << with("x/pad1.b", "south") << "entry \"x\"";
        // A removed entry is refused, unlike an empty text, which means an input without a button.
        QTest::newRow("input missing") << without("pad2.r") << "no entry for \"pad2.r\"";
        QTest::newRow("unknown button") << with("pad1.b", "paddle1") << "\"paddle1\" is no";
        QTest::newRow("a button used twice in one pad")
            << with("pad1.y", "south") << "\"south\" to two inputs";
    }
    void unusableMapsAreRefusedWhole() {
        QFETCH(SettingsEdit, edit);
        QFETCH(QString, problem);
        TempFolder dir;
        const QString file = fileIn(dir, "pads.ini");
        // Starting from a complete valid file leaves the row's edit as the single thing wrong, so
        // the message can come from nothing else.
        QVERIFY(SettingsRecord(file).savePadMaps(defaultPadButtonMaps()));
        editSettings(file, "padMap", edit);
        const SavedPadMaps saved = SettingsRecord(file).padMaps();
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error().contains(problem), qPrintable(saved.error()));
    }

#ifndef _WIN32
    // A named pipe would never be read to its end: it is neither read nor replaced.
    void aSettingsNameThatIsNoFileIsLeftAlone() {
        TempFolder dir;
        const std::string pipe = dir / "pads.ini";
        QCOMPARE(mkfifo(pipe.c_str(), 0600), 0);
        SettingsRecord settings(QString::fromStdString(pipe));
        QCOMPARE(*settings.padMaps(), std::nullopt); // the key map's reading reports it
        const auto saved = settings.savePadMaps(defaultPadButtonMaps());
        QVERIFY(!saved.ok());
        QCOMPARE(saved.error(), QStringLiteral("it is not a regular file"));
        // The type is read again after the failed save, because a save that put a new file in the
        // pipe's place would otherwise go unnoticed.
        QCOMPARE(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
    }
#endif

    void theSameButtonOnBothPadsIsFine() {
        TempFolder dir;
        const QString file = fileIn(dir, "pads.ini");
        PadButtonMaps maps = defaultPadButtonMaps();
        // A button may occur once within a pad's map, but the two maps are separate controllers.
        // Guide on X in both must save and load without being taken for a double use.
        maps[0].assign(PadButton::X, ControllerButton::Guide);
        maps[1].assign(PadButton::X, ControllerButton::Guide);
        QVERIFY(SettingsRecord(file).savePadMaps(maps));
        QVERIFY(*SettingsRecord(file).padMaps() == std::optional(maps));
    }
};

QTEST_APPLESS_MAIN(PadButtonMapTest)
#include "pad_button_map_test.moc"
