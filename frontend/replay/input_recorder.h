// SPDX-License-Identifier: MIT
// Records a game session into a replay file: from the game's Init on, every key call that
// reached the library and every new picture, until the game ends (a reload, an Open, the end
// of the run) or the recording is stopped. A file that cannot be written any more (a full
// disk, the file or its folder deleted) ends the recording at once, and says so.
#pragma once

#include "frontend/replay/replay_writer.h"
#include "frontend/session/session_events.h"

#include <QString>

#include <functional>

class InputRecorder : public SessionEvents {
  public:
    // The clock paces the writes (see ReplayWriter).
    // A fault inside a library in this process writes the recording running then whole, with
    // its end line, before the program ends.
    explicit InputRecorder(ReplayWriter::Clock now = &std::chrono::steady_clock::now);
    ~InputRecorder() override;
    InputRecorder(const InputRecorder &) = delete;
    InputRecorder &operator=(const InputRecorder &) = delete;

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
    // Heard when a recording ends by itself (the game ended, the file could not be written)
    // or could not start: a failure says why, naming the file. Not heard for stop().
    using EndHandler = std::function<void(const Expected<void, QString> &ended)>;
    void setEndHandler(EndHandler handler) { onEnd_ = std::move(handler); }

    void gameStarted(const std::string &path) override;
    void keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource source) override;
    void snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word,
                          InputSource source) override;
    void pictureFetched(std::uint64_t step, const Picture &picture) override;
    void tickCounted(std::uint64_t steps) override;
    void rewound(std::uint64_t steps) override;
    void gameEnding(std::uint64_t steps) override;

  private:
    static bool lastWords(void *context, const char *comment, std::uint64_t endStep);
    void heard(std::uint64_t steps);
    Expected<void, QString> start(const QString &gamePath);
    std::vector<std::string> recordedGamePaths(const QString &gamePath) const;
    void endAtAProblem();

    NewFile armed_;
    QString path_;
    ReplayWriter writer_;
    EndHandler onEnd_;
    // The last step the recorder has heard of, in a line or a tick counted.
    std::uint64_t heardUpTo_ = 0;
};
