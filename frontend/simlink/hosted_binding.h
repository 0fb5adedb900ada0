// SPDX-License-Identifier: MIT
// A 32-bit Windows library that this process cannot load, run in the library host, and the
// host's start.
#pragma once

#include "frontend/simlink/library_binding.h"
#include "frontend/simproto/host_protocol.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// How long the host may take: to load the library once it runs (and, while Wine starts it, to
// show any progress at all), and to answer one call or one tick. A call beyond its limit stops
// the game.
inline constexpr std::chrono::milliseconds kLibraryStartLimit{60'000};
inline constexpr std::chrono::milliseconds kHostCallLimit{5'000};

struct HostSettings {
    // The command that starts the host, the library's path is added as the last argument:
    // [wine, .../glowtile-simhost.exe] on Linux, [...\glowtile-simhost.exe] on Windows.
    std::vector<std::string> command;
    std::chrono::milliseconds startLimit = kLibraryStartLimit;
    std::chrono::milliseconds callLimit = kHostCallLimit;
    // NAME=VALUE settings added to the host's environment (Wine's prefix and switches).
    std::vector<std::string> environment;
    // A command run to its end before each start (keeps Wine's server warm); empty for none.
    std::vector<std::string> beforeStart;
    // Until the host runs, a number that changes while Wine makes progress with its start (it
    // is given the host's process id); empty when the start limit is a plain deadline.
    std::function<std::uint64_t(long hostPid)> progress;
    std::chrono::milliseconds progressInterval{1000};
    // The first start makes a new Wine prefix, which takes a while.
    bool preparing = false;
};

inline constexpr const char *kHostProgramName = "glowtile-simhost.exe";

// The default command for a host beside the executable, or why there is none (Wine is missing,
// the host program is missing).
Expected<std::vector<std::string>, std::string>
defaultHostCommand(const std::string &executableDir);

// The program's settings for a host beside the executable: the command and, under Wine, the
// simulator's own prefix kept warm, with the wait for Wine bound to its progress; or why there
// is no host to start.
Expected<HostSettings, std::string> defaultHostSettings(const std::string &executableDir);

// What the user is told while the host starts, in words.
std::string libraryStartNote(const HostSettings &settings);

class HostClient;

// A 32-bit Windows library that this process cannot load, served by its own host
// (glowtile-simhost.exe; through Wine on Linux). Any failure of the host stops the game: from
// then on the calls do nothing and fault() says why, until the next init starts a fresh host.
// No call may be made before start() has succeeded.
class HostedLibrary : public SimLibrary {
  public:
    HostedLibrary(std::string dllPath, HostSettings settings);
    ~HostedLibrary() override;
    HostedLibrary(const HostedLibrary &) = delete;
    HostedLibrary &operator=(const HostedLibrary &) = delete;

    // Starts the host and waits for its greeting.
    Expected<void, std::string> start();
    // The host ran but could not bind the library; start()'s message says it all.
    bool refused() const;
    // From another thread: a start under way ends at once, its host stopped.
    void cancelStart();
    // A start from now on may run again.
    void allowStart();

    const std::string &dllPath() const;
    const HostSettings &settings() const;
    // The running host's process id (for measurements), or -1.
    long processId() const;
    // A tick as separate Step and GetPicture exchanges (for measurements).
    void setOneCallAtATime(bool separate) { oneCallAtATime_ = separate; }

    std::uint32_t init(const char *path) override;
    std::int32_t exit(std::uint32_t handle) override;
    std::uint16_t step(std::uint32_t handle) override;
    std::uint16_t getPicture(std::uint32_t handle, std::uint8_t *picture) override;
    std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) override;
    std::int32_t setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                 std::uint16_t state) override;
    std::int32_t info(char *buffer, std::int32_t size) override;
    void tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
              const PictureArrived &arrived) override;
    void stretch(std::uint32_t handle, const SimStretchLimits &limits, SimStretchResult &result,
                 const StretchEnough &enough) override;
    bool hosted() const override { return true; }
    void setOwnWindowListener(OwnWindowChanged listener) override;
    const char *fault() const override;

  private:
    bool fixedReply(simproto::Writer &request, simproto::Kind kind, const char *function,
                    std::uint32_t &value);

    std::unique_ptr<HostClient> host_;
    bool oneCallAtATime_ = false;
};

// Starts a host for the library at dllPath and waits until it is ready. On failure the message
// names the library and what went wrong.
LibraryBinding bindHostedLibrary(const std::string &dllPath, const HostSettings &settings);

// Starts a library's host on a thread of its own, so that the window need not wait for Wine.
// done() runs on that thread once the host is ready or has failed; result() tells which.
class LibraryStartTask {
  public:
    LibraryStartTask(std::shared_ptr<HostedLibrary> library, std::function<void()> done);
    // Ends a start still under way (the host is stopped) and waits for the thread.
    ~LibraryStartTask();
    LibraryStartTask(const LibraryStartTask &) = delete;
    LibraryStartTask &operator=(const LibraryStartTask &) = delete;

    void cancel();
    // Only once done() has run: success, or the message for the user.
    const Expected<void, std::string> &result() const { return *result_; }

  private:
    std::shared_ptr<HostedLibrary> library_;
    std::optional<Expected<void, std::string>> result_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
