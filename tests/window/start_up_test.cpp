// SPDX-License-Identifier: MIT
// The order of the start: the kept zoom before the window shows, nothing loaded or asked before
// it is on screen, the pads last, and nothing at all once the window was closed meanwhile.
#include "frontend/window/start_up.h"

#include <QTest>

namespace {

// Stands in for the window during a start: actions are written to calls in the order they come,
// while the two queries, largestFittingZoom() and ended(), leave no entry. A test sets the fields
// first, passes the object to StartUp::run() and compares the log. The pads are no step of this
// interface; their callback adds its own entry to the same log.
struct StepLog : StartUpSteps {
    QStringList calls;
    int fitting = 4;
    // Both flags are set before the run and take effect only when their step is reached. They are
    // copied into closed, which is what ended() reports.
    bool closedWhenShown = false;
    bool closedByDialog = false;
    bool closed = false;

    int largestFittingZoom() const override { return fitting; }
    void setZoom(int zoom) override { calls << QStringLiteral("zoom %1").arg(zoom); }
    void showAndWait() override {
        calls << QStringLiteral("show");
        closed = closedWhenShown;
    }
    bool ended() const override { return closed; }
    void clearInputs() override { calls << QStringLiteral("clear"); }
    void askForGame() override {
        calls << QStringLiteral("ask");
        closed = closedByDialog;
    }
    void loadFirstGame(const std::string &path) override {
        calls << QStringLiteral("load ") + QString::fromStdString(path);
    }
    void startTicking() override { calls << QStringLiteral("ticks"); }
};

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT
  private slots:
    void stepsComeInTheirOrder_data() {
        QTest::addColumn<int>("savedZoom");
        QTest::addColumn<int>("fitting");
        QTest::addColumn<QString>("game"); // empty: none named
        QTest::addColumn<bool>("closedWhenShown");
        QTest::addColumn<bool>("closedByDialog");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("a game") << 3 << 4 << "pong.gtbin" << false << false
                                << QStringList{"zoom 3",          "show",  "clear",
                                               "load pong.gtbin", "ticks", "pads"};
        // The smaller of the two zooms wins: 4 was kept but only 2 fits, so 2 is set.
        QTest::newRow("a kept zoom too large")
            << 4 << 2 << "pong.gtbin" << false << false
            << QStringList{"zoom 2", "show", "clear", "load pong.gtbin", "ticks", "pads"};
        // A saved zoom of 0 counts as none and becomes 1. With no game named, ticking starts
        // before the question, so the simulation already runs while the dialog is open.
        QTest::newRow("nothing kept, no game")
            << 0 << 4 << "" << false << false
            << QStringList{"zoom 1", "show", "clear", "ticks", "ask", "pads"};
        // Although a game is named, the log ends at show: ended() has to be asked after showing
        // and before the inputs are cleared.
        QTest::newRow("closed while showing")
            << 1 << 4 << "pong.gtbin" << true << false << QStringList{"zoom 1", "show"};
        // Ticking had begun before the dialog, so it stays in the log; only the pads are left out.
        QTest::newRow("closed from the dialog")
            << 1 << 4 << "" << false << true
            << QStringList{"zoom 1", "show", "clear", "ticks", "ask"};
    }
    void stepsComeInTheirOrder() {
        QFETCH(int, savedZoom);
        QFETCH(int, fitting);
        QFETCH(QString, game);
        QFETCH(bool, closedWhenShown);
        QFETCH(bool, closedByDialog);
        QFETCH(QStringList, calls);
        StepLog steps;
        steps.fitting = fitting;
        steps.closedWhenShown = closedWhenShown;
        steps.closedByDialog = closedByDialog;
        // The callback holds a reference to steps, so steps has to be declared before start and
        // outlive the run.
        StartUp start(savedZoom, [&] { steps.calls << QStringLiteral("pads"); });
        // An empty name in the row stands for no game and is passed as nullopt, which leads to ask
        // instead of load.
        start.run(steps, game.isEmpty() ? std::nullopt : std::optional(game.toStdString()));
        QCOMPARE(steps.calls, calls);
    }

    void withoutPadsNothingStartsThem() {
        StepLog steps;
        // An empty callback is allowed: the run skips the pads and the rest keeps its order.
        StartUp(0, {}).run(steps, std::string("a.gtbin"));
        QCOMPARE(steps.calls, (QStringList{"zoom 1", "show", "clear", "load a.gtbin", "ticks"}));
    }
};

// No application object is created, which is enough because every step is a fake that opens no
// window.
QTEST_APPLESS_MAIN(StartUpTest)
#include "start_up_test.moc"
