// SPDX-License-Identifier: MIT
// How the window's commands load a game: a file chosen (File/Open's dialog, a recent game, a
// dropped file, the last game reopened), the start-up's first game, and Game/Reload, by hand or
// when the file changes. Every load is remembered among the recent games and, while reload on
// change is on, has its file watched afresh, once it has completed (a hosted library's Init
// returns later, a library still starting loads once it is there); the window hears before
// each load and after it.
#pragma once

#include "base/expected.h"
#include "frontend/session/session_events.h"
#include "frontend/window/recent_games.h"

#include <QString>

#include <functional>
#include <string>

class GameFileWatcher;
class OpenDialog;
class RunSession;
class SettingsRecord;

class GameLoading : public SessionEvents {
  public:
    // Everything given must outlive this.
    GameLoading(RunSession &session, OpenDialog &dialog, SettingsRecord &settings,
                GameFileWatcher &watcher);

    // Heard before every load (a GIF recording shows one game, so the window ends it) and
    // after it has completed (a recording of inputs or a playback may have started or ended
    // with the load).
    void setLoadHandlers(std::function<void()> before, std::function<void()> after);
    // The session's word that a load has completed, whichever command asked for it: whoever
    // listens to the session hands it on.
    void gameStarted(const std::string &path) override;

    // The start-up's first game.
    void loadFirst(const std::string &path);
    // A file chosen as File/Open chooses one, or empty for none: the dialog starts there next
    // time.
    void openChosen(const QString &path);
    // Game/Reload: the game loaded, once more; nothing without one, or once the run has ended.
    void reload();
    // Game/Reload when the file changes; the choice is kept for the next start.
    void setReloadOnChange(bool on);

    // File/Reopen last game: the newest recent game while its file is there; else why not, or
    // an empty reason when there is no recent game.
    Expected<QString, QString> lastGame() const;
    RecentGames &recentGames() { return recent_; }
    const RecentGames &recentGames() const { return recent_; }

  private:
    void load(const std::string &path, bool reload);
    void watchGame();

    RunSession &session_;
    OpenDialog &dialog_;
    SettingsRecord &settings_;
    GameFileWatcher &watcher_;
    RecentGames recent_;
    bool reloadOnChange_ = false;
    std::function<void()> beforeLoad_;
    std::function<void()> afterLoad_;
};
