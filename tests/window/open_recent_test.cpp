// SPDX-License-Identifier: MIT
// File/Open Recent and File/Reopen last game: the games opened, newest first and kept in the
// settings, missing ones greyed, and opening one exactly as File/Open with that file chosen.
#include "tests/support/simulator_fixture.h"
#include "tests/support/temp_folder.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QTest>

namespace {

// The recent games' menu as the user sees it when it opens: text and whether it can be chosen.
QStringList shownEntries(Simulator &w) {
    QMenu *menu = w.menuAction("MenuFR")->menu();
    emit menu->aboutToShow();
    QStringList shown;
    for (QAction *item : menu->actions())
        if (!item->isSeparator())
            shown << (item->isEnabled() ? "" : "(greyed) ") + item->text();
    return shown;
}

QAction *entry(Simulator &w, int index) {
    return w.menuAction("MenuFR")->menu()->actions().at(index);
}

} // namespace

class OpenRecentTest : public QObject {
    Q_OBJECT
  private slots:
    void gamesOpenedAreListedAndKept() {
        TempFolder dir;
        const QString a = QString::fromStdString(dir.write("a.gtbin", "a"));
        // An "&" in a path is shown, not taken for an access key.
        const QString b = QString::fromStdString(dir.write("b&c.gtbin", "b"));
        const QString gone = QString::fromStdString(dir / "gone.gtbin");
        const QString file = QString::fromStdString(dir / "settings.ini");
        {
            SettingsRecord settings(file);
            SimulatorFixture f({.settings = &settings});
            QCOMPARE(shownEntries(*f.window),
                     (QStringList{"(greyed) No games yet", "(greyed) &Clear list"}));
            f.dialog.answers = {gone, b};
            f.started(a.toStdString()); // the command line's game counts too
            f.window->openGame();
            f.window->openGame();
            f.window->openDroppedFile(a); // moves up rather than twice on the list
            QCOMPARE(f.window->recentGames().entries(), (QStringList{a, b, gone}));
            // Shown as the system writes paths.
            const auto shown = [](const QString &path) { return QDir::toNativeSeparators(path); };
            QCOMPARE(shownEntries(*f.window),
                     (QStringList{"&1  " + shown(a), "&2  " + shown(b).replace("&", "&&"),
                                  "(greyed) &3  " + shown(gone), "&Clear list"}));
        }
        // The next start has the list.
        SettingsRecord settings(file);
        SimulatorFixture f({.settings = &settings});
        QCOMPARE(f.window->recentGames().entries(), (QStringList{a, b, gone}));
        f.started(b.toStdString());
        QCOMPARE(f.window->recentGames().entries(), (QStringList{b, a, gone}));
        QMenu *recent = f.window->menuAction("MenuFR")->menu();
        shownEntries(*f.window);
        recent->actions().last()->trigger(); // Clear list
        QCOMPARE(shownEntries(*f.window),
                 (QStringList{"(greyed) No games yet", "(greyed) &Clear list"}));
        QVERIFY(!QSettings(file, QSettings::IniFormat).contains("recentGames/files"));
    }

    void openingOneIsFileOpenWithItChosen() {
        TempFolder dir;
        const QString a = QString::fromStdString(dir.write("a.gtbin", "a"));
        const QString b = QString::fromStdString(dir.write("b.gtbin", "b"));
        SimulatorFixture f;
        f.dialog.answers = {b};
        f.started(a.toStdString());
        f.window->openGame();
        f.fakeSim.calls.clear();
        shownEntries(*f.window);
        entry(*f.window, 1)->trigger(); // a, the older one
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 (QStringList{"Exit(8)", "Init(" + a + ")"}));
        QCOMPARE(f.dialog.initialDirectory(), a);
        QCOMPARE(f.window->recentGames().last(), a);

        // Ctrl+Shift+O, beside Ctrl+O: the last game again, b now being the older one.
        QAction *reopen = f.window->menuAction("MenuFL");
        QCOMPARE(reopen->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
        f.fakeSim.calls.clear();
        reopen->trigger();
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 (QStringList{"Exit(9)", "Init(" + a + ")"}));
        QCOMPARE(f.dialog.shown, 1); // no dialog for either
    }

    void aLastGameThatIsGoneIsToldNotOpened() {
        TempFolder dir;
        const QString gone = QString::fromStdString(dir / "gone.gtbin");
        SimulatorFixture f;
        f.started(gone.toStdString());
        QMenu *file = qobject_cast<QMenu *>(f.window->menuAction("MenuFL")->parent());
        emit file->aboutToShow();
        QVERIFY(!f.window->menuAction("MenuFL")->isEnabled());
        f.window->reopenLastGame();
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
        QCOMPARE(f.infoBox.warned, 1);
        QVERIFY(f.infoBox.warning.contains(QStringLiteral("gone.gtbin")));
    }
};

QTEST_MAIN(OpenRecentTest)
#include "open_recent_test.moc"
