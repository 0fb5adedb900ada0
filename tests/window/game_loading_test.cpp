// SPDX-License-Identifier: MIT
// Loading games for the window's commands, without a window: what each load remembers and
// watches, where the dialog starts next, what Reload does without a game or after the end, and
// why the last game cannot be reopened.
#include "frontend/window/game_loading.h"

#include "frontend/reload/game_file_watcher.h"
#include "frontend/session/run_session.h"
#include "frontend/settings/settings_record.h"
#include "tests/support/fake_sim_library.h"
#include "tests/support/fake_step_timer.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

struct Loading {
    FakeSimLibrary fakeSim;
    FakeStepTimer timer;
    RunSession session{fakeSim, timer};
    FakeOpenDialog dialog;
    SettingsRecord settings{SettingsRecord::ForThisRun{}};
    GameFileWatcher watcher;
    GameLoading loading{session, dialog, settings, watcher};
    QStringList heard;

    Loading() {
        loading.setLoadHandlers([this] { heard << "before"; }, [this] { heard << "after"; });
        session.addListener(loading);
    }
    ~Loading() { session.removeListener(loading); }
};

QString touched(const TempFolder &dir, const char *name) {
    const QString path = QString::fromStdString(dir / name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

} // namespace

class GameLoadingTest : public QObject {
    Q_OBJECT
  private slots:
    void loadsAreRememberedAndWatched() {
        TempFolder dir;
        const QString a = touched(dir, "a.gtbin");
        const QString b = touched(dir, "b.gtbin");
        Loading f;
        f.loading.loadFirst(a.toStdString());
        // The first game's load is the start-up's own: no GIF recording can run before it.
        QCOMPARE(f.heard, QStringList{"after"});
        QCOMPARE(f.dialog.initialDirectory(), a);
        QVERIFY(f.watcher.path().isEmpty());

        f.loading.setReloadOnChange(true);
        QVERIFY(f.settings.reloadOnChange());
        QCOMPARE(f.watcher.path(), a);
        f.heard.clear();
        f.loading.openChosen(b);
        QCOMPARE(f.heard, (QStringList{"before", "after"}));
        QCOMPARE(f.dialog.initialDirectory(), b);
        QCOMPARE(f.watcher.path(), b);
        QCOMPARE(f.loading.recentGames().entries(), (QStringList{b, a}));

        // A dialog cancelled: nothing loads, and the dialog starts where it would by itself.
        f.heard.clear();
        f.loading.openChosen(QString());
        QVERIFY(f.heard.isEmpty());
        QCOMPARE(f.dialog.initialDirectory(), QString());

        // Reload loads the same game again and leaves the list as it is.
        f.fakeSim.calls.clear();
        f.loading.reload();
        QCOMPARE(f.heard, (QStringList{"before", "after"}));
        QCOMPARE(f.fakeSim.callsWithoutTicks().back(), "Init(" + b.toStdString() + ")");
        QCOMPARE(f.loading.recentGames().entries(), (QStringList{b, a}));

        f.loading.setReloadOnChange(false);
        QVERIFY(!f.settings.reloadOnChange());
        QVERIFY(f.watcher.path().isEmpty());
    }

    // A load that completes later (here the library's host is still starting): the loading
    // hears it, remembers and watches the game then, and not before.
    void aLoadCountsOnceItHasCompleted() {
        TempFolder dir;
        const QString a = touched(dir, "a.gtbin");
        Loading f;
        f.loading.setReloadOnChange(true);
        f.session.setLibraryStarting();
        f.loading.loadFirst(a.toStdString());
        QVERIFY(f.heard.isEmpty());
        QVERIFY(f.watcher.path().isEmpty());
        QVERIFY(f.loading.recentGames().entries().isEmpty());

        f.session.takeStartedLibrary();
        QCOMPARE(f.heard, QStringList{"after"});
        QCOMPARE(f.watcher.path(), a);
        QCOMPARE(f.loading.recentGames().entries(), QStringList{a});
    }

    void reloadNeedsAGameAndARun() {
        Loading f;
        f.loading.reload();
        f.loading.loadFirst("game.gtbin");
        f.session.end();
        f.heard.clear();
        f.fakeSim.calls.clear();
        f.loading.reload();
        QVERIFY(f.heard.isEmpty());
        QVERIFY(f.fakeSim.calls.empty());
    }

    void theLastGameIsReopenedWhileItIsThere() {
        TempFolder dir;
        const QString game = touched(dir, "last.gtbin");
        Loading f;
        QVERIFY(!f.loading.lastGame());
        QCOMPARE(f.loading.lastGame().error(), QString());
        f.loading.recentGames().add(game);
        QCOMPARE(f.loading.lastGame().value(), game);
        QFile::remove(game);
        QCOMPARE(f.loading.lastGame().error(),
                 QDir::toNativeSeparators(game) + QStringLiteral(" is no longer there."));
    }
};

QTEST_GUILESS_MAIN(GameLoadingTest)
#include "game_loading_test.moc"
