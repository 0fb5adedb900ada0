// SPDX-License-Identifier: MIT
// The seven functions of a 32-bit Windows library that this process cannot load, served by the
// library host (glowtile-simhost.exe; through Wine on Linux). One host at a time per process.
#pragma once

#include "simlink/library_binding.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// How long the host may take: to load the library once it runs (and, while Wine starts it, to
// show any progress at all), and to answer one call or one tick. A call beyond its limit stops
// the game.
inline constexpr std::chrono::milliseconds kHostStartLimit{60'000};
inline constexpr std::chrono::milliseconds kHostCallLimit{5'000};

struct HostSettings {
    // The command that starts the host, the library's path is added as the last argument:
    // [wine, .../glowtile-simhost.exe] on Linux, [...\glowtile-simhost.exe] on Windows.
    std::vector<std::string> command;
    std::chrono::milliseconds startLimit = kHostStartLimit;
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

// The default command for a host beside the executable, or empty with why (Wine is missing,
// the host program is missing).
std::vector<std::string> defaultHostCommand(const std::string &executableDir, std::string &why);

// The program's settings for a host beside the executable: the command and, under Wine, the
// simulator's own prefix kept warm, with the wait for Wine bound to its progress. An empty
// command with why when there is no host to start.
HostSettings defaultHostSettings(const std::string &executableDir, std::string &why);

// What the user is told while the host starts, in words.
std::string hostStartNote(const HostSettings &settings);

// Starts the host for the library at dllPath and fills the table from it. Replaces the host
// started by an earlier call. On failure the message names the library and what went wrong.
LibraryBinding bindHostedLibrary(const std::string &dllPath, const HostSettings &settings);

// The table of the hosted library, for a run that starts before its host is ready; no call
// may be made before HostStart has finished with success.
SimFunctions hostedFunctions();

// Starts the host on a thread of its own, so that the window need not wait for Wine. done()
// runs on that thread once the host is ready or has failed; result() tells which.
class HostStart {
  public:
    HostStart(std::string dllPath, HostSettings settings, std::function<void()> done);
    // Ends a start still under way (the host is stopped) and waits for the thread.
    ~HostStart();
    HostStart(const HostStart &) = delete;
    HostStart &operator=(const HostStart &) = delete;

    void cancel();
    // Only once done() has run.
    const LibraryBinding &result() const { return *result_; }

  private:
    std::optional<LibraryBinding> result_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// The running host's process id (for measurements), or -1.
long hostedLibraryProcessId();
