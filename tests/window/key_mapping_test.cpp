// SPDX-License-Identifier: MIT
// The key map between the window, the run and the configuration: read at start, saved only on
// a change, a file that cannot be used reported once, and the window playing by the new map.
#include "frontend/settings/settings_record.h"
#include "frontend/window/keys_dialog.h"
#include "tests/support/simulator_fixture.h"
#include "tests/support/temp_folder.h"

#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include <filesystem>
#include <memory>

#include <sys/stat.h>

namespace {

constexpr std::uint16_t kQ = 0x51, kW = 0x57, kUpArrow = 0x26;

struct FakeKeysDialogs : KeysDialogs {
    std::optional<KeyMap> answer;           // nothing: the user cancels
    std::optional<PadButtonMaps> padAnswer; // nothing: the pad buttons as they were
    int edited = 0;
    int warned = 0;
    QString warning;
    PadButtonMaps shownPads{};
    std::optional<InputAssignments> edit(QWidget *, const InputAssignments &current) override {
        ++edited;
        shownPads = current.pads;
        if (!answer)
            return std::nullopt;
        return InputAssignments{*answer, padAnswer.value_or(current.pads)};
    }
    void warn(QWidget *, const QString &, const QString &text) override {
        ++warned;
        warning = text;
    }
};

// A window wired as the program wires it, over a configuration file of its own. The program
// is put together by start(), which reads the saved map, so that a test writes the file first.
struct MappedWindow {
    TempFolder dir;
    QString file = QString::fromStdString(dir / "keys.ini");
    FakeKeysDialogs dialogs;
    std::unique_ptr<SettingsRecord> settings;
    std::unique_ptr<SimulatorFixture> f;

    Simulator &start() {
        settings = std::make_unique<SettingsRecord>(file);
        f = std::make_unique<SimulatorFixture>(
            ProgramParts{.keysDialogs = &dialogs, .settings = settings.get()});
        return f->started();
    }
    const PadButtonMaps &padMaps() const { return f->program->keyMapping().padMaps(); }
    // Whether the file holds a key map (the window keeps its recent games there too).
    bool keysInFile() const {
        return QSettings(file, QSettings::IniFormat)
            .childGroups()
            .contains(QStringLiteral("keyMap"));
    }
    QByteArray fileBytes() const {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(no file)");
    }
};

void key(QWidget &w, QEvent::Type type, int qtKey) {
    QKeyEvent event(type, qtKey, {});
    QApplication::sendEvent(&w, &event);
}

KeyMap remapped() {
    KeyMap map = KeyMap::defaults();
    map.assign(buttonInput(0), kQ);       // 1 is left without an input
    map.assign(padInput(1, 4), kW);       // the first pad's Up loses W
    map.assign(padInput(0, 4), kUpArrow); // and takes the second pad's Up arrow
    return map;
}

} // namespace

class KeyMappingTest : public QObject {
    Q_OBJECT
  private slots:
    void theInputMenuSitsBetweenOutputAndHelp() {
        MappedWindow m;
        Simulator &w = m.start();
        QStringList titles;
        for (QAction *menu : w.menuBar()->actions())
            titles << menu->text();
        QCOMPARE(titles, (QStringList{"&File", "&Output", "&Game", "&Input", "&View", "&Help"}));
        QCOMPARE(w.menuAction("MenuIK")->text(), QStringLiteral("&Keys…"));
        w.menuAction("MenuIK")->trigger();
        QCOMPARE(m.dialogs.edited, 1);
    }

    void savedOnlyWhenTheUserChangesTheMap() {
        MappedWindow m;
        Simulator &w = m.start();
        // Cancel, and OK with the map as it was, write nothing.
        m.dialogs.answer.reset();
        w.editKeys();
        m.dialogs.answer = KeyMap::defaults();
        w.editKeys();
        QVERIFY(!m.keysInFile());

        m.dialogs.answer = remapped();
        w.editKeys();
        QCOMPARE(m.f->session.keyMap(), remapped());
        QCOMPARE(SettingsRecord(m.file).keyMap().value(), std::optional(remapped()));

        // Restoring the defaults is a change too.
        m.dialogs.answer = KeyMap::defaults();
        w.editKeys();
        QCOMPARE(m.f->session.keyMap(), KeyMap::defaults());
        QCOMPARE(SettingsRecord(m.file).keyMap().value(), std::optional(KeyMap::defaults()));
        QCOMPARE(m.dialogs.warned, 0);
    }

    void aSavedMapIsUsedAtStart() {
        MappedWindow m;
        QVERIFY(SettingsRecord(m.file).saveKeyMap(remapped()));
        const QByteArray before = m.fileBytes();
        SettingsRecord read(m.file);
        QCOMPARE(m.fileBytes(), before); // reading writes nothing back
        Simulator &w = m.start();
        QCOMPARE(m.f->session.keyMap(), remapped());
        QCOMPARE(w.panel().buttonKeysCaption[0], std::string("Q"));
        QCOMPARE(m.dialogs.warned, 0);
    }

    void anUnusableFileIsReportedOnceAndTheDefaultsAreUsed_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("problem");
        QTest::newRow("later version")
            << QByteArray("[keyMap]\nversion=2\nbutton1=49\n") << "format version 2";
        QTest::newRow("another program's entries")
            << QByteArray("[keyMap]\nversion=1\njump=32\n") << "unknown input \"jump\"";
        QByteArray twice("[keyMap]\nversion=1\n");
        for (const DeviceInputInfo &info : kDeviceInputs)
            twice += QByteArray(info.id) + "=65\n";
        QTest::newRow("one key for every input") << twice << "the key A to two inputs";
        QTest::newRow("binary junk")
            << QByteArray("[keyMap]\n\xff\x00\x01=\n", 14) << "it is not a text file";
        // The INI reader takes these bytes for a file without entries.
        QTest::newRow("junk without a map's name")
            << QByteArray("\x89\x01\x7F\xE3\x1B\x05q\x9C", 8) << "it is not a text file";
    }
    void anUnusableFileIsReportedOnceAndTheDefaultsAreUsed() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, problem);
        MappedWindow m;
        {
            QFile out(m.file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(contents);
        }
        Simulator &w = m.start();
        QCOMPARE(m.dialogs.warned, 1);
        QVERIFY2(m.dialogs.warning.contains(problem), qPrintable(m.dialogs.warning));
        QVERIFY(m.dialogs.warning.contains(m.file));
        QCOMPARE(m.f->session.keyMap(), KeyMap::defaults());
        QCOMPARE(w.panel().padKeysCaption[0], std::string("W, S, A, D, R, T, F, G, C, V, X, B"));
        QCOMPARE(m.fileBytes(), contents); // left for the user to look at

        // Playing on and opening the dialog reports nothing more.
        key(w, QEvent::KeyPress, Qt::Key_1);
        w.editKeys();
        QCOMPARE(m.dialogs.warned, 1);
    }

    // The pad buttons go the same way as the keys, each saved only when it changed.
    void padButtonsAreSavedAndReadBackBesideTheKeys() {
        PadButtonMaps changed = defaultPadButtonMaps();
        changed[0].assign(PadButton::Start, ControllerButton::Guide);
        {
            MappedWindow m;
            Simulator &w = m.start();
            QCOMPARE(m.dialogs.edited, 0);
            m.dialogs.answer = KeyMap::defaults();
            m.dialogs.padAnswer = changed;
            w.editKeys();
            QVERIFY(m.padMaps() == changed);
            QVERIFY(*SettingsRecord(m.file).padMaps() == std::optional(changed));
            QCOMPARE(*SettingsRecord(m.file).keyMap(), std::nullopt); // the keys did not change
            // The next start plays by them, and the dialog shows them.
            SettingsRecord next(m.file);
            KeyMapping again(m.f->session, m.dialogs, next);
            again.setGamePads(nullptr);
            again.useSavedMap(nullptr);
            QVERIFY(again.padMaps() == changed);
            again.edit(nullptr);
            QVERIFY(m.dialogs.shownPads == changed);
            QCOMPARE(m.dialogs.warned, 0);
        }
        // Saved pad buttons that cannot be used are reported; the saved keys still count.
        MappedWindow m;
        QVERIFY(SettingsRecord(m.file).saveKeyMap(remapped()));
        {
            QSettings raw(m.file, QSettings::IniFormat);
            raw.setValue(QStringLiteral("padMap/version"), 7);
        }
        m.start();
        QCOMPARE(m.dialogs.warned, 1);
        QVERIFY2(m.dialogs.warning.contains(QStringLiteral("pad buttons")),
                 qPrintable(m.dialogs.warning));
        QCOMPARE(m.f->session.keyMap(), remapped());
        QVERIFY(m.padMaps() == defaultPadButtonMaps());
    }

    // The settings' name leads to a named pipe: reported at start, and a changed map is used
    // but not saved, with the reason, and the pipe stays.
    void aSettingsNameThatIsNoFileIsNeverReplaced() {
#ifdef _WIN32
        QSKIP("Windows has no named pipes among its files");
#else
        MappedWindow m;
        const std::string pipe = m.dir / "pipe";
        QCOMPARE(mkfifo(pipe.c_str(), 0600), 0);
        std::filesystem::create_symlink(pipe, m.file.toStdString());
        Simulator &w = m.start();
        QCOMPARE(m.dialogs.warned, 1);
        QVERIFY2(m.dialogs.warning.contains("it is not a regular file"),
                 qPrintable(m.dialogs.warning));
        m.dialogs.answer = remapped();
        w.editKeys();
        QCOMPARE(m.f->session.keyMap(), remapped());
        QCOMPARE(m.dialogs.warned, 2);
        QVERIFY2(
            m.dialogs.warning.contains(
                QStringLiteral("could not be saved in %1: it is not a regular file").arg(m.file)),
            qPrintable(m.dialogs.warning));
        QCOMPARE(std::filesystem::symlink_status(m.file.toStdString()).type(),
                 std::filesystem::file_type::symlink);
        QCOMPARE(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
#endif
    }

    void withoutASavedMapTheWindowLooksAsEver() {
        MappedWindow m;
        Simulator &w = m.start();
        QCOMPARE(m.dialogs.warned, 0);
        QCOMPARE(w.panel().buttonKeysCaption,
                 (std::array<std::string, kButtonCount>{"1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE(w.panel().padKeysCaption[1],
                 std::string("arrows, home, pgup, end, pgdn, ins, del, backspace, enter"));
    }

    void captionsFollowTheMap() {
        MappedWindow m;
        Simulator &w = m.start();
        m.dialogs.answer = remapped();
        w.editKeys();
        QCOMPARE(w.panel().buttonKeysCaption[0], std::string("Q"));
        QCOMPARE(w.panel().buttonKeysCaption[1], std::string("2"));
        QCOMPARE(w.panel().padKeysCaption[0], std::string("up, S, A, D, R, T, F, G, C, V, X, B"));
        QCOMPARE(w.panel().padKeysCaption[1],
                 std::string("W, down, left, right, home, pgup, end, pgdn, ins, del, backspace, "
                             "enter"));

        KeyMap noKey = remapped();
        noKey.assign(buttonInput(1), kNoKey);
        m.dialogs.answer = noKey;
        w.editKeys();
        QCOMPARE(w.panel().buttonKeysCaption[1], std::string("-"));
    }

    void remappedKeysPressTheirNewInputsAndOldKeysNothing() {
        MappedWindow m;
        Simulator &w = m.start();
        m.dialogs.answer = remapped();
        w.editKeys();
        m.f->fakeSim.calls.clear();

        for (int qtKey : {Qt::Key_Q, Qt::Key_W, Qt::Key_Up}) {
            key(w, QEvent::KeyPress, qtKey);
            key(w, QEvent::KeyRelease, qtKey);
        }
        QCOMPARE(m.f->fakeSim.callsWithoutTicks(),
                 (std::vector<std::string>{"SetKeyState(7,1)", "SetKeyState(7,0)",
                                           "SetSnesKeyState(7,1,2048)", "SetSnesKeyState(7,1,0)",
                                           "SetSnesKeyState(7,0,2048)", "SetSnesKeyState(7,0,0)"}));
        QVERIFY(!w.panel().keyPressedBorder[0]);

        // The keys that lost their inputs do nothing now.
        m.f->fakeSim.calls.clear();
        key(w, QEvent::KeyPress, Qt::Key_1);
        key(w, QEvent::KeyRelease, Qt::Key_1);
        QVERIFY(m.f->fakeSim.callsWithoutTicks().empty());
    }
};

QTEST_MAIN(KeyMappingTest)
#include "key_mapping_test.moc"
