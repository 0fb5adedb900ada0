// SPDX-License-Identifier: MIT
// The saved key map: what is written, what is read back, and every kind of file that must be
// refused as a whole.
#include "input/key_map_settings.h"
#include "tests/support/temp_folder.h"

#include <QSettings>
#include <QTest>

#include <vector>

#include <functional>

namespace {

// Saves key maps to an INI file, reads them back and checks that damaged files are refused whole.
// The load result has two layers: whether there was a problem, and, if not, whether a map was
// saved at all. For refusals a row supplies an Edit, which is applied to a file holding the valid
// defaults before it is loaded. The row also gives part of the message that load() must report.
constexpr std::uint16_t kQ = 0x51, kUpArrow = 0x26;

QString fileIn(const TempFolder &dir, const char *name) {
    return QString::fromStdString(dir / name);
}

// The defaults as the program saves them, then changed behind its back.
using Edit = std::function<void(QSettings &)>;
// The group is opened here, so edits name entries without the "keyMap/" prefix.
void saveDefaultsAndEdit(const QString &file, const Edit &edit) {
    QVERIFY(KeyMapSettings(file).save(KeyMap::defaults()));
    QSettings raw(file, QSettings::IniFormat);
    raw.beginGroup(QStringLiteral("keyMap"));
    edit(raw);
    raw.endGroup();
    // Writes the edit out now, before the caller loads the file through another object.
    raw.sync();
}

// The edit runs after this function and the row's data function have returned, so it captures by
// copy. For the key that copies the pointer alone, which holds because callers pass string
// literals.
Edit with(const char *key, const QVariant &value) {
    return [=](QSettings &s) { s.setValue(QLatin1String(key), value); };
}
Edit without(const char *key) {
    return [=](QSettings &s) { s.remove(QLatin1String(key)); };
}

} // namespace

// Lets an Edit travel through a test column and QFETCH. The macro has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Edit)

class KeyMapSettingsTest : public QObject {
    Q_OBJECT
  private slots:
    void nothingSavedIsNoProblem() {
        TempFolder dir;
        const SavedKeyMap saved = KeyMapSettings(fileIn(dir, "none.ini")).load();
        // No problem and no map are separate answers. If a missing file counted as an error, a
        // first start would report a fault.
        QVERIFY(saved);
        QCOMPARE(*saved, std::nullopt);

        // A configuration with other entries but no key map is the same.
        const QString other = fileIn(dir, "other.ini");
        // The temporary object writes its entry when it is destroyed at the end of this statement,
        // so the file exists before load() opens it.
        QSettings(other, QSettings::IniFormat).setValue(QStringLiteral("window/zoom"), 2);
        const SavedKeyMap otherGroups = KeyMapSettings(other).load();
        QVERIFY(otherGroups);
        QCOMPARE(*otherGroups, std::nullopt);
    }

    void roundTrip() {
        TempFolder dir;
        const QString file = fileIn(dir, "keys.ini");
        KeyMap changed = KeyMap::defaults();
        changed.assign(padInput(0, 4), kUpArrow); // takes it from the second pad's Up
        // No input has Q by default, so this takes nothing away. The first device button just
        // gives up its old key.
        changed.assign(buttonInput(0), kQ);
        for (const KeyMap &map : {KeyMap::defaults(), changed}) {
            QVERIFY(KeyMapSettings(file).save(map));
            const SavedKeyMap saved = KeyMapSettings(file).load();
            QVERIFY2(saved, qPrintable(saved.errorOrEmpty()));
            QCOMPARE(*saved, std::optional(map));
        }
        // Stored by the inputs' stable names, an input without a key as 0.
        QSettings raw(file, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("keyMap/version")).toInt(), 1);
        QCOMPARE(raw.value(QStringLiteral("keyMap/button1")).toInt(), int(kQ));
        // The second pad's Up lost its key to the first pad. It is still written, because a
        // missing entry would make the whole map unusable.
        QCOMPARE(raw.value(QStringLiteral("keyMap/pad2.up")).toInt(), 0);
        // One entry per input and one for the version, so nothing else has slipped into the file.
        QCOMPARE(raw.allKeys().size(), 1 + kDeviceInputCount);
    }

    void unusableMapsAreRefusedWhole_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no version") << without("version") << "no format version";
        QTest::newRow("a later version") << with("version", 2) << "format version 2";
        QTest::newRow("version as text") << with("version", "one") << "no format version";
        QTest::newRow("unknown input") << with("pad3.b", 70) << "unknown input \"pad3.b\"";
        QTest::newRow("an entry below the map")
            << with("extra/pad1.b", 70) << "unknown entry \"extra\"";
        QTest::newRow("input missing") << without("pad2.r") << "no key for \"pad2.r\"";
        // F is the key this input has by default, but the file must hold its number, 70, and not
        // its name.
        QTest::newRow("key as text") << with("pad1.b", "F") << "\"pad1.b\" is not a key code";
        QTest::newRow("key as a list")
            << with("pad1.b", QStringList{"70", "71"}) << "\"pad1.b\" is not a key code";
        // The value outside the range is quoted in the message as it was read, not cut down to fit
        // a key code.
        QTest::newRow("key too large") << with("button1", 255) << "out of range (255)";
        QTest::newRow("key negative") << with("button1", -1) << "out of range (-1)";
        // 0x46 is F, the default key of pad1.b. The file can thus hold a clash that assign() would
        // have settled by moving the key.
        QTest::newRow("a key bound twice") << with("pad1.y", 0x46) << "the key F to two inputs";
        // KeyMap::assign() itself accepts F5, so this rule is enforced when a saved map is read.
        QTest::newRow("a reserved key") << with("button1", 0x74) << "own key f5 to \"button1\"";
    }
    void unusableMapsAreRefusedWhole() {
        QFETCH(Edit, edit);
        QFETCH(QString, problem);
        TempFolder dir;
        const QString file = fileIn(dir, "keys.ini");
        // The defaults are valid as saved, so the message looked for below must come from the
        // row's edit.
        saveDefaultsAndEdit(file, edit);
        const SavedKeyMap saved = KeyMapSettings(file).load();
        QVERIFY(!saved);
        QVERIFY2(saved.error().contains(problem), qPrintable(saved.error()));
    }

    void aFileThatIsNoSettingsFileIsReported() {
        TempFolder dir;
        const std::vector<std::uint8_t> junk{'[',  'k',  'e',  'y', 'M',  'a', 'p', ']',
                                             '\n', 0xFF, 0x00, '=', '\n', 'v', '\n'};
        const std::string path = dir.write("keys.ini", junk);
        const SavedKeyMap saved = KeyMapSettings(QString::fromStdString(path)).load();
        // The damaged file must count as a problem and not as "nothing saved", or the user would
        // get the defaults without a word.
        QVERIFY(!saved);
        QVERIFY(!saved.error().isEmpty());
    }
};

QTEST_APPLESS_MAIN(KeyMapSettingsTest)
#include "key_map_settings_test.moc"
