// SPDX-License-Identifier: MIT
// Records a game session into a replay file: from the game's Init on, every key call that
// reached the library and every new picture, until the game ends (a reload, an Open, the end
// of the run) or the recording is stopped.
#pragma once

#include "replay/replay_writer.h"
#include "session/session_events.h"

#include <QString>

#include <functional>

class InputRecorder : public SessionEvents {
  public:
    // The next game that starts is recorded into this new file. A recording can only begin at
    // an Init: the steps count from there.
    void arm(NewFile file);
    // Ends the recording now (after `steps` steps) or forgets the armed one. Fails, saying why,
    // when the file could not be written whole.
    Expected<void, QString> stop(std::uint64_t steps);
    bool armed() const { return armed_.isOpen(); }
    bool recording() const { return writer_.isOpen(); }
    // The file of the recording running or last made.
    const QString &path() const { return path_; }
    // Why the last recording could not start or be finished.
    const QString &errorText() const { return error_; }

    // Heard when a recording ends by itself (the game ended) or could not start: ok tells
    // whether the file is whole. Not heard for stop().
    void setEndHandler(std::function<void(bool ok)> handler) { onEnd_ = std::move(handler); }

    void gameStarted(const std::string &path) override;
    void keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource source) override;
    void snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word,
                          InputSource source) override;
    void pictureFetched(std::uint64_t step, const Picture &picture) override;
    void gameEnding(std::uint64_t steps) override;

  private:
    bool start(const QString &gamePath);

    NewFile armed_;
    QString path_;
    ReplayWriter writer_;
    QString error_;
    std::function<void(bool)> onEnd_;
};
