// SPDX-License-Identifier: MIT
// glowtile-display as a child process of a benchmark, in a device folder of its own.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// Starts glowtile-display on folder with the extra arguments, its drawing (if any) going to
// /dev/null, and waits until it listens. Returns its process id, or -1 on failure.
pid_t startStandIn(const std::string &folder, const std::vector<std::string> &extra);

// Stops it with SIGTERM (after a SIGCONT, in case it was stopped) and waits for its end.
void stopStandIn(pid_t pid);
