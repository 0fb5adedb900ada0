// SPDX-License-Identifier: MIT
// The library host as a child process, reached only through two anonymous pipes that it
// inherits as its standard input and output. Every transfer has a deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HostProcess {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    HostProcess();
    ~HostProcess();
    HostProcess(const HostProcess &) = delete;
    HostProcess &operator=(const HostProcess &) = delete;

    // Starts argv[0] (a full path) with the rest as its arguments, and the NAME=VALUE settings
    // added to this process's environment; why says what failed.
    bool start(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
               std::string &why);
    bool start(const std::vector<std::string> &argv, std::string &why) {
        return start(argv, {}, why);
    }
    // Waits until the host has written something or closed its end; false when the deadline
    // came first (which is no fault: timedOut() stays as it was).
    bool readable(Deadline deadline);
    // False when the pipe broke or the deadline passed (timedOut() tells which).
    bool write(const void *data, std::size_t size, Deadline deadline);
    bool read(void *data, std::size_t size, Deadline deadline);
    bool timedOut() const;
    // Ends the host: closes the pipes, lets it exit on its own for a short while (not when
    // force is set), then kills it. Returns how it ended, in words ("exited with status 3").
    std::string stop(bool force = false);
    bool running() const;
    // The last of what the host wrote to its standard output and error (the library's own
    // printing, Wine's complaints about its prefix), which on POSIX is also passed on to ours.
    // Asked once the host has ended, it waits a moment for the host's last words to arrive.
    std::string lastWords() const;
    // The host's process id, for the benchmark's CPU figures.
    long processId() const;
    // Ends a host by its process id at once, from any thread; its reads and writes then fail.
    static void kill(long processId);

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// Where everything every host writes for a person also goes (the user's --library-log), from
// the threads that drain the hosts' output: a call must not wait for long. Empty for nowhere.
using HostOutputCopy = std::function<void(const char *data, std::size_t size)>;
void copyHostOutputTo(HostOutputCopy copy);

// Runs a command with these settings added to the environment and waits for its end; false
// when it could not run or failed.
bool runToEnd(const std::vector<std::string> &argv, const std::vector<std::string> &environment);
