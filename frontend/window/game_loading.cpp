// SPDX-License-Identifier: MIT
// Loading games for the window's commands.
#include "frontend/window/game_loading.h"

#include "frontend/reload/game_file_watcher.h"
#include "frontend/session/run_session.h"
#include "frontend/settings/settings_record.h"
#include "frontend/window/open_dialog.h"

#include <QDir>
#include <QFileInfo>

// Passes the window's load commands to the session and does the follow-up when the session reports
// a load complete. openChosen and reload meet in load, which calls the before handler first;
// loadFirst hands its path straight to the session. The follow-up sits in gameStarted, not after
// the session's calls, because a load may complete later: it records the game, calls the after
// handler and then watches the file.
GameLoading::GameLoading(RunSession &session, OpenDialog &dialog, SettingsRecord &settings,
                         GameFileWatcher &watcher)
    : session_(session), dialog_(dialog), settings_(settings), watcher_(watcher),
      recent_(settings) {}

void GameLoading::setLoadHandlers(std::function<void()> before, std::function<void()> after) {
    beforeLoad_ = std::move(before);
    afterLoad_ = std::move(after);
}

void GameLoading::loadFirst(const std::string &path) {
    dialog_.setInitialDirectory(QString::fromStdString(path));
    session_.initGame(path);
}

void GameLoading::openChosen(const QString &path) {
    dialog_.setInitialDirectory(path);
    // Empty means that no file was chosen: no load follows, and the before handler is not called.
    if (!path.isEmpty())
        load(path.toStdString(), false);
}

void GameLoading::reload() {
    if (session_.ended() || !session_.gamePath())
        return;
    load(*session_.gamePath(), true);
}

void GameLoading::load(const std::string &path, bool reload) {
    if (beforeLoad_)
        beforeLoad_();
    // path goes unused for a reload, as the session loads again the game it holds.
    if (reload)
        session_.reloadGame();
    else
        session_.openGame(path);
}

void GameLoading::gameStarted(const std::string &path) {
    // A reload finds its game first in the list already.
    recent_.add(QString::fromStdString(path));
    if (afterLoad_)
        afterLoad_();
    watchGame();
}

void GameLoading::watchGame() {
    // Watched afresh after every load: the file as loaded is the one that counts as seen.
    if (reloadOnChange_ && session_.gamePath())
        watcher_.watch(QString::fromStdString(*session_.gamePath()));
}

void GameLoading::setReloadOnChange(bool on) {
    // Set before watchGame, which reads it. The setting is written only when it differs from the
    // stored one, so applying the stored choice again writes nothing.
    reloadOnChange_ = on;
    if (on != settings_.reloadOnChange())
        settings_.saveReloadOnChange(on);
    // With no game loaded yet this watches nothing; gameStarted begins the watch once there is
    // one.
    if (on)
        watchGame();
    else
        watcher_.stop();
}

Expected<QString, QString> GameLoading::lastGame() const {
    const QString last = recent_.last();
    if (last.isEmpty())
        return failure(QString());
    if (!QFileInfo::exists(last))
        return failure(
            QStringLiteral("%1 is no longer there.").arg(QDir::toNativeSeparators(last)));
    return last;
}
