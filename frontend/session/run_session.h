// SPDX-License-Identifier: MIT
// One run of the simulator without any window: the simulation library and its handle, the
// paced ticks, the buttons held by each input source and the outputs that every new picture
// goes to, the screen's panel among them. The window shows this state and forwards its events here.
#pragma once

#include "frontend/input/device_inputs.h"
#include "frontend/input/key_map.h"
#include "frontend/picture/picture.h"
#include "frontend/picture/picture_output.h"
#include "frontend/session/in_process_window_watch.h"
#include "frontend/session/input_source.h"
#include "frontend/session/library_guard.h"
#include "frontend/session/playback.h"
#include "frontend/session/recorded_pictures.h"
#include "frontend/session/session_events.h"
#include "frontend/session/step_timer.h"
#include "frontend/session/tick_worker.h"
#include "simapi/sim_library.h"

#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class RunSession {
  public:
    // The timer's pace before the first tick and after every load.
    static constexpr int kLoadIntervalMs = 20;

    // Starts the step timer at once: the run is paced from its creation, game or not. The
    // timer must outlive the session.
    // The library must outlive the session.
    RunSession(SimLibrary &library, StepTimer &stepTimer);
    ~RunSession();
    RunSession(const RunSession &) = delete;
    RunSession &operator=(const RunSession &) = delete;

    // Hear every call that reaches the library and every change to show (the window, the
    // input recorder, a playback's check), in the order they were added. A listener must stay
    // alive until it is removed.
    void addListener(SessionEvents &listener);
    void removeListener(SessionEvents &listener);

    // --- The game ---
    // The first load, at start-up: nothing runs yet, so nothing is ended, and the timer keeps
    // its pace (it starts if held for the start or stopped by a failed library before).
    void initGame(const std::string &path);
    // The Open command once a file is chosen: ends the running simulation (handle 0 included),
    // starts the new one and sets the pace back to 20 ms.
    void openGame(const std::string &path);
    // openGame() with the path of the last load; nothing when no game was loaded.
    void reloadGame();
    // The end of the run: every output closes, then the simulation ends, and the timer stops.
    // No library call follows, whatever is called afterwards.
    void end();
    bool ended() const { return ended_; }
    // A hosted library's Init and Exit (and Info, see askInfo()) go to the tick worker like its
    // ticks, so that the window stays alive during them: the loads and the end above then
    // return at once and complete later (gameEnded(), gameStarted()); the Exit always before
    // the next Init. Meanwhile the library is busy and the timer rests: keys, loads, Info and
    // the end wait for the call, in order. In this process they run here and complete before
    // they return. Whoever ends the program waits for the end's Exit while this is not None.
    AwayCall awayCall() const { return awayCall_; }

    std::uint32_t simHandle() const { return simHandle_; }
    // The path of the last load, as handed to the library.
    const std::optional<std::string> &gamePath() const { return gamePath_; }
    // GlowTileSimStep calls completed since the last Init.
    std::uint64_t steps() const { return steps_; }
    // The library's info text: the whole buffer it filled (all zeros once the game stopped).
    using InfoText = std::array<char, GLOWTILE_INFO_SIZE>;
    InfoText info();
    // Help/Info: info() handed to answered once no other call runs and Info has returned: for a
    // hosted library from the worker (the window meanwhile alive), else on this thread.
    void askInfo(std::function<void(const InfoText &text)> answered);

    // --- The start ---
    // The timer stands still until the next load or startTicking(), so that nothing the
    // program does before its first game (building and showing the window, a box that runs an
    // event loop of its own) runs a tick: the library's first call is that game's Init. A tick
    // by hand still runs.
    void holdTicks();
    // The timer runs at its pace from now on, game or not (without one every tick carries the
    // handle 0), unless it runs already or the run ended, is paused or stopped.
    void startTicking();

    // --- A library that is still starting ---
    // Its host may take a while (Wine may be preparing its prefix): the run goes on without it.
    // Only before the first load. Until takeStartedLibrary(), ticks make no library call (the timer
    // keeps its pace), a load waits (the last one counts, as an Open command if any was one),
    // keys are held without a call, Info is empty and the end makes no call.
    void setLibraryStarting();
    // The waiting load runs, then the buttons and pad words held meanwhile (those not all
    // released) reach the library, so that it first sees the keys held now.
    void takeStartedLibrary();
    bool hostStarting() const { return hostStarting_; }

    // --- A library that failed ---
    // A library in a host of its own can fail (the host exits, crashes, hangs or answers
    // nonsense). The session notices it after every load, tick, key call and Info call: the
    // game then stops, and the listeners hear it once. A stopped game makes no library call
    // until the next load, save the Exit that ends it; the outputs and the inputs stay.
    bool gameStopped() const { return gameStopped_; }
    // Why the game stopped, as the binding put it; empty while it runs.
    const std::string &stopReason() const { return stopReason_; }

    // --- Ticks ---
    // A library in its host ticks there in one exchange; with a worker that exchange runs on
    // its thread, and the window goes on meanwhile. A library in this process always ticks on
    // this thread, and may run a message loop of its own inside a call (a message box), which
    // lets the timer and the window's events in. Either way no call starts while another runs:
    // a tick that comes meanwhile is dropped; key changes reach the library after the call, in
    // order, each once; loads, the end and Info wait for a tick on the worker and, inside a
    // call on this thread, come once it has returned (Info then answers empty: ask again
    // through whenLibraryFree()); whenLibraryFree() holds anything else that must come after
    // it. With a worker, a hosted library's Init and Exit run there too (see awayCall()), and
    // so does each key call: a tick that comes during one is not dropped but runs once it is
    // back, as it would after a key call on this thread. The worker must outlive the session.
    void setTickWorker(TickWorker *worker) { tickWorker_ = worker; }
    // A tick or a key call (not an Init, Exit or Info) is away on the worker.
    bool tickUnderWay() const { return guard_.away() && awayCall_ == AwayCall::None; }
    // Whether a library call is running now (on the worker, or on this thread around us).
    bool callRunning() const { return guard_.busy(); }
    // Whether the library, inside the call that runs now, shows a window of its own and waits
    // there for the user: told by its host, or seen by a watch in this process on Windows.
    bool inOwnWindow() const { return ownWindow_; }
    // Runs step now, or once no library call runs, after what came before it.
    void whenLibraryFree(std::function<void()> step);
    // One tick of the step scheduler, as the timer runs it: up to 30 steps, a picture update
    // after each, then the next countdown (unless paused).
    void tick();
    // Ticks one after another without the timer, as tick() would run them one by one while
    // steps() is below `until`, in one request to the library (one exchange with its host): at
    // most maxTicks of them (1 to kMaxTicksPerStretch), fewer where the library's answer is
    // full or the playback ends. The playback's inputs due within go with the request and
    // reach the library between the same ticks as they would one by one. Listeners hear each
    // tick, and each playback input, as if the ticks ran alone. A caller that checks each
    // picture against these recorded ones hands them over: a hosted library's side then stops
    // at the first tick that differs, as the caller would (one in this process goes tick by
    // tick, which costs it nothing). Returns the ticks run; 0 when tick() would have done
    // nothing. With hosted ticks on the worker, one tick as tick() runs it.
    int tickStretch(int maxTicks, std::uint64_t until, const RecordedPictures *checked = nullptr);
    // Pausing stops the timer; tick() still runs one tick by hand. Resuming starts the
    // countdown afresh at the pace the last tick asked for.
    void pause();
    void resume();
    bool paused() const { return paused_; }
    // The pause before the next tick, as the last tick (or load) set it.
    int interval() const { return interval_; }
    // The run's own clock: the sum of the intervals before each tick since the game was
    // loaded. Every picture of one tick carries the same time.
    std::chrono::milliseconds gameTime() const { return gameTime_; }
    const StepTimer &stepTimer() const { return stepTimer_; }

    // --- Fast forward ---
    // While on, the timer waits only a part of the pause each tick asks for: a speed of 4 runs
    // the game four times as fast, 0 as fast as it goes (no wait at all). The game's own clock
    // still advances by the pauses it asked for. Switching on or off restarts the countdown at
    // once at the new pace.
    void setFastForward(bool on);
    bool fastForward() const { return fastForward_; }
    // 0, or a speed from 2 on; the speed counts the next time fast forward paces a tick.
    void setFastForwardSpeed(int speed) { fastForwardSpeed_ = speed < 0 ? 0 : speed; }
    int fastForwardSpeed() const { return fastForwardSpeed_; }
    static constexpr int kDefaultFastForwardSpeed = 4;

    // --- Going back ---
    // Brings the library to an earlier step of this game without a state to go back to: Exit,
    // Init with the same path, then the playback's inputs at their steps and ticks one after the
    // other without waiting, until `step` steps have run. Each new picture of the replay goes
    // to check (with its step) and to no output or listener; nor do the replayed calls. The
    // ticks between two inputs go to the library as stretches (one exchange each with a host).
    // After every tick progress (if set) hears the steps run and the step to reach; the library is
    // busy throughout, so that what comes meanwhile (keys, ticks, loads) waits or is dropped as
    // during any call. The run then stands at `step`, with the game time given, its listeners
    // hear rewound(), and the inputs held now reach the library, as they would after a load.
    // During a playback the playback goes on from there instead: its inputs at that step and
    // later are due again, and it holds what it held then. Returns false, doing nothing, while
    // a library call runs, without a game, or once it stopped.
    using ReplayCheck = std::function<void(std::uint64_t step, const Picture &picture)>;
    using ReplayProgress = std::function<void(std::uint64_t steps, std::uint64_t step)>;
    // Where a replay may start other than at Init: a library that stands at an earlier step of
    // this game (the follower). begin() runs inside the replay's call in place of the Exit and
    // the Init, makes that library the run's, and returns its handle; the run then stands at
    // `steps` with that game time and pace, its replay's inputs holding keys and pads, and the
    // playback's inputs from that step on come as they would from Init.
    struct ReplayStart {
        std::function<std::uint32_t()> begin;
        std::uint64_t steps = 0;
        std::chrono::milliseconds gameTime{0};
        int interval = kLoadIntervalMs;
        std::uint8_t keys = 0;
        std::array<std::uint16_t, kPadCount> pads{};
    };
    bool replayTo(Playback &playback, std::uint64_t step, std::chrono::milliseconds gameTime,
                  const ReplayCheck &check, const ReplayProgress &progress = {},
                  const ReplayStart *start = nullptr);
    // Called while a replay runs (from its progress, or an event it lets in: a Cancel, Quit):
    // the replay stops at the end of the request under way, and the run stands at the step
    // reached as if that were the one asked for, at the game time its ticks add up to. Nothing
    // outside a replay.
    void stopReplay() { replayStop_ = replaying_; }
    bool replaying() const { return replaying_; }
    // While held, new pictures reach the listeners but no output: a tick that was under way on
    // the worker when a rewind began ends without showing what the rewind has hidden.
    // showPicture() still shows.
    void holdPictures(bool held) { picturesHeld_ = held; }
    // A picture for the outputs alone (the panel, the device, a GIF), as a tick would hand it
    // on, at this game time: what a rewind shows of what was.
    void showPicture(const Picture &picture, std::chrono::milliseconds gameTime);

    // --- Pictures ---
    // Every new picture goes to each output in the order they were added; the screen's panel
    // is one of them, added last, so that the device gets a picture before the LEDs are
    // coloured. An output must stay alive until it is removed or the run has ended.
    void addOutput(PictureOutput &output);
    void removeOutput(PictureOutput &output);

    // --- Playback ---
    // From the next load on, the playback's calls go to the library at their steps, each tick
    // ending where one is due, and the other sources' inputs are ignored (they are let go of
    // now). Once the playback is finished, or another game is loaded, the inputs the playback
    // held are let go of and the game goes on live. The playback must outlive its run here.
    void playBack(Playback *playback);
    bool playingBack() const { return playback_ != nullptr; }

    // --- Input ---
    // A source presses (down) or releases one input. Every call, also one that changes
    // nothing, hands the whole byte or word the input belongs to, held by any source, to the
    // library.
    void setInput(InputSource source, DeviceInput input, bool down);
    // The same for pad button k (0 to 11) of device pad 0 or 1.
    void setPadButton(InputSource source, int pad, int k, bool down);
    // A key of the keyboard, by Windows virtual-key code, through the key map. Returns whether
    // the key is mapped; an unmapped key does nothing.
    bool keyboardKey(std::uint16_t virtualKey, bool down);
    // Releases every input this source holds, one by one as its own release would: for a
    // keyboard that no longer hears its keys, or a game pad unplugged.
    void releaseSource(InputSource source);
    // Start-up: nothing held by anyone, and no library call.
    void clearInputs();

    bool held(DeviceInput input) const;
    bool heldBy(InputSource source, DeviceInput input) const;
    // The button byte and the pad words as the library gets them: every source's together.
    std::uint8_t keyState() const;
    std::uint16_t snesKeyState(int pad) const;

    const KeyMap &keyMap() const { return keyMap_; }
    // Keys held under the old map are released first: their key-ups would reach other inputs.
    void setKeyMap(const KeyMap &map);

  private:
    // Runs again once the library is free when a call runs around us on this thread or an Init,
    // Exit or Info is away: true if it was put off.
    bool putOff(std::function<void()> again);
    // As putOff(), after a tick away on the worker has ended: what its end sent away (a
    // Help/Info that waited for it) is waited for too.
    bool putOffAfterTick(std::function<void()> again);
    // Whether a hosted library's Init, Exit, Info and key calls go to the worker.
    bool callsAway() const { return tickWorker_ && guard_.simLibrary().hosted(); }
    // One call on the worker with the gate busy, then done here.
    void callAway(AwayCall what, std::function<void()> work, std::function<void()> done);
    void setAwayCall(AwayCall call);
    // Exit of the running simulation, then next, once it has returned.
    void exitGame(std::function<void()> next);
    // Init of path, then the rest of the load once it has returned; opened: an Open command's.
    void startGame(const std::string &path, bool opened);
    void gameInitialized(const std::string &path, std::uint32_t handle, bool opened);
    // --- The one runner of the library's steps ---
    // A replay for going back runs quietly: its own inputs go straight to the library inside
    // its call, its pictures to its check alone, and no listener hears a tick.
    struct QuietRun {
        Playback &inputs;
        const ReplayCheck &check;
        const ReplayProgress &progress;
        // The library, inside the replay's one call of the gate.
        SimLibrary *simLibrary = nullptr;
        // What the replay's inputs hold where it stands.
        std::uint8_t keys = 0;
        std::array<std::uint16_t, kPadCount> pads{};
    };
    // What one run of ticks asks for: the timer's tick, a playback's stretch, a replay.
    struct TickRun {
        // No tick starts once this many steps have run; a quiet run cuts its last tick there.
        std::uint64_t until = 0;
        // Ticks per request to the library (1 to kMaxTicksPerStretch).
        int maxTicks = 1;
        // One tick as the timer runs it, each picture shown as it comes (on the worker's
        // thread for a hosted library that has one), rather than a stretch.
        bool timerTick = false;
        // The caller checks every picture against these and stops at the first that differs.
        const RecordedPictures *checked = nullptr;
        // Null: told, as live play is; else the replay.
        QuietRun *quiet = nullptr;
    };
    // Whether a tick may start now (the timer's, a stretch's).
    bool readyToTick() const;
    // The ticks the run asks for, each cut where an input is due: told, a live run makes one
    // request and every tick ends as the timer's would (its inputs due fed at its end); a
    // quiet run feeds the replay's inputs at their steps and asks again until it stands at
    // `until`. Returns the ticks run.
    int runTicks(TickRun &run);
    // The one place where a request's limits are made: 30 steps a tick, at most 255 ticks a
    // stretch (the library's answer holds 512 pictures at most, see SimLibrary::stretch), each
    // tick cut where the next input is due, the playback's inputs carried inside a live
    // stretch and the recorded pictures it is checked against. Fills stretchLimits_.
    void makeStretchLimits(const TickRun &run);
    // The value the library gets for a playback input, with what the other sources hold.
    std::uint16_t sentValue(const PlaybackInput &input) const;
    // The end of every tick, however it ran: its pictures, the pace, the count, a fault, the
    // listeners, what waited for it, then the window.
    void endTick(const SimTickResult &batch);
    // The end of a replay's tick: its pictures to check, the count, the progress.
    void endQuietTick(const SimTickResult &batch, const TickRun &run);
    // The inputs of the playback due now, as the replay's source: told, pressed as any
    // source's are, heard by the listeners and sent through the gate; quiet, straight to the
    // library inside the replay's call and kept in the quiet run.
    void feedInputs(Playback &playback, QuietRun *quiet);
    // The tick's pictures not yet shown go to the listeners and the outputs, in order.
    void showNewPictures(const SimTickResult &batch);
    // Waits for a tick away on the worker (not for an Init, Exit or Info there).
    void finishTick();
    TickWorker &worker();
    // The first source that holds an input of this group.
    std::optional<InputSource> holderOf(InputGroup group) const;
    void glowTileOutput(const Picture &pixels);
    // already: the library has it (a stretch carried it); the listeners alone hear it.
    void sendState(InputGroup group, InputSource source, bool already = false);
    void feedPlayback();
    void endPlayback();
    void gameEnding();
    void restartTimer();
    // What the timer waits before the next tick: the interval, or part of it in fast forward.
    int pacedInterval();
    void checkFault();
    void setOwnWindow(bool shown);

    LibraryGuard guard_;
    // Where the library's word about its own window comes to, from the thread of the call.
    QObject context_;
    bool ownWindow_ = false;
    std::optional<InProcessWindowWatch> windowWatch_;
    StepTimer &stepTimer_;
    std::vector<PictureOutput *> outputs_;
    std::vector<SessionEvents *> listeners_;
    Playback *playback_ = nullptr;
    bool playbackStarted_ = false;
    std::uint64_t steps_ = 0;

    std::uint32_t simHandle_ = 0;
    std::optional<std::string> gamePath_;

    // By source.
    std::array<std::uint8_t, kInputSourceCount> keyState_{};
    std::array<std::array<std::uint16_t, kPadCount>, kInputSourceCount> snesKeyState_{};
    KeyMap keyMap_ = KeyMap::defaults();

    int interval_ = kLoadIntervalMs;
    std::chrono::milliseconds gameTime_{0};
    bool paused_ = false;
    bool fastForward_ = false;
    int fastForwardSpeed_ = kDefaultFastForwardSpeed;
    // The part of a millisecond that fast forward's waits have not yet used, times the speed:
    // the waits add up to the pauses divided by the speed, however the division rounds.
    int paceRemainder_ = 0;
    bool ended_ = false;
    bool gameStopped_ = false;
    std::string stopReason_;
    SimStretchResult stretch_;
    SimStretchLimits stretchLimits_;
    std::vector<PlaybackInputAt> ahead_;
    // While a stretch's ticks end: the playback inputs due before this step went with it.
    std::uint64_t carriedBefore_ = 0;
    struct PendingLoad {
        std::string path;
        bool open = false;
    };
    bool hostStarting_ = false;
    TickWorker *tickWorker_ = nullptr;
    AwayCall awayCall_ = AwayCall::None;
    // A hosted key call is away on the worker: a tick that comes meanwhile waits for it.
    bool keyCallAway_ = false;
    // Of the tick under way.
    int picturesShown_ = 0;
    std::optional<PendingLoad> pendingLoad_;
    // The pace of the first tick after the last Init, which a replay starts from again.
    int loadInterval_ = kLoadIntervalMs;
    bool replaying_ = false;
    bool replayStop_ = false;
    bool picturesHeld_ = false;
};
