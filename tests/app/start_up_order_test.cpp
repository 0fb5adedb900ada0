// SPDX-License-Identifier: MIT
// The start as the library sees it: the game named on the command line is its first call,
// whatever ran the event loop before (a box about the settings, the window's wait to be on
// screen); without a game, ticks with the handle 0 come while the Open dialog asks for one.
#include "frontend/window/keys_dialog.h"
#include "tests/support/settings_edits.h"
#include "tests/support/simulator_fixture.h"

#include <QTest>

#include <algorithm>

namespace {

// A modal box or dialog up meanwhile: its event loop runs, for longer than the step timer's
// first countdown, while the user reads it.
void boxUp() {
    QTest::qWait(3 * RunSession::kLoadIntervalMs);
}

struct BoxKeysDialogs : KeysDialogs {
    int warned = 0;
    std::optional<InputAssignments> edit(QWidget *, const InputAssignments &) override {
        return std::nullopt;
    }
    void warn(QWidget *, const QString &, const QString &) override {
        ++warned;
        boxUp();
    }
};

// The calls before the first Init.
QStringList beforeInit(const std::vector<std::string> &calls) {
    const auto init = std::find_if(calls.begin(), calls.end(), [](const std::string &call) {
        return call.starts_with("Init");
    });
    return toList({calls.begin(), init});
}

} // namespace

class StartUpOrderTest : public QObject {
    Q_OBJECT
  private slots:
    void theNamedGameIsTheFirstCall_data() {
        QTest::addColumn<bool>("settingsRefused");
        QTest::newRow("started at once") << false;
        // The keys dialogs tell it before the window is shown.
        QTest::newRow("a box about the settings first") << true;
    }
    void theNamedGameIsTheFirstCall() {
        QFETCH(bool, settingsRefused);
        TempFolder dir;
        const QString file = fileIn(dir, "settings.ini");
        if (settingsRefused)
            editSettings(file, "padMap", with("version", 7));
        SettingsRecord settings(file);
        BoxKeysDialogs dialogs;
        SimulatorFixture f(ProgramParts{.keysDialogs = &dialogs, .settings = &settings});
        QCOMPARE(dialogs.warned, settingsRefused ? 1 : 0);
        f.program->start("game.gtbin");
        QCOMPARE(beforeInit(f.fakeSim.calls), QStringList{});
        QCOMPARE(f.fakeSim.calls.front(), std::string("Init(game.gtbin)"));
        // The game then runs at the timer's pace.
        QTRY_VERIFY(f.fakeSim.count("Step(7)") > 0);
    }

    void withoutAGameTheOpenDialogTicksWithHandleZero() {
        SimulatorFixture f;
        std::size_t callsWhenOpened = 0;
        f.dialog.answers = {QStringLiteral("chosen.gtbin")};
        f.dialog.whileOpen = [&] {
            callsWhenOpened = f.fakeSim.calls.size();
            boxUp();
        };
        f.program->start("");
        QCOMPARE(f.dialog.shown, 1);
        QCOMPARE(callsWhenOpened, std::size_t(0));
        // The ticks of the time without a game, then the Open command: the Exit of handle 0
        // and the chosen game's Init.
        QStringList ticks = beforeInit(f.fakeSim.calls);
        QVERIFY(!ticks.isEmpty());
        QCOMPARE(ticks.takeLast(), QStringLiteral("Exit(0)"));
        QVERIFY2(ticks.contains(QStringLiteral("Step(0)")), qPrintable(ticks.join(u' ')));
        QVERIFY2(std::ranges::all_of(ticks,
                                     [](const QString &call) {
                                         return call == QStringLiteral("Step(0)") ||
                                                call == QStringLiteral("GetPicture(0)");
                                     }),
                 qPrintable(ticks.join(u' ')));
        QCOMPARE(f.fakeSim.calls.at(std::size_t(ticks.size()) + 1),
                 std::string("Init(chosen.gtbin)"));
    }
};

QTEST_MAIN(StartUpOrderTest)
#include "start_up_order_test.moc"
