// SPDX-License-Identifier: MIT
// Starting and stopping glowtile-display for the device benchmarks.
#include "bench/device/standin_process.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

pid_t startStandIn(const std::string &folder, const std::vector<std::string> &extra) {
    std::vector<std::string> arguments{GLOWTILE_DISPLAY_PROGRAM, "--dir", folder};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // The pointers lead into the strings held by arguments, so that vector must stay unchanged and
    // alive until the spawn is done.
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // A socket left by an earlier run in the same folder would end the wait below at once, so it
    // is removed before the child starts.
    const std::string socketPath = folder + "/GtUsb0";
    unlink(socketPath.c_str());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Looks for the socket every 2 ms for up to 10 s. A failed spawn leaves pid at -1 and skips
    // the loop.
    while (pid > 0 && Clock::now() < deadline) {
        struct stat info {};
        if (lstat(socketPath.c_str(), &info) == 0) {
            return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

void stopStandIn(pid_t pid) {
    // A stopped process keeps SIGTERM pending, and waitpid would then block. The pid must be a
    // positive one from startStandIn, as kill(-1) signals far more than one process.
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}
