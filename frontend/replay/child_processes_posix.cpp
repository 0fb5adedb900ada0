// SPDX-License-Identifier: MIT
// Children that end with their parent, on POSIX.
#include "frontend/replay/child_processes.h"

#include <QProcess>

#include <csignal>

#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

void endWithThisProgram(QProcess &process) {
    const pid_t parent = ::getpid();
    // In the child, between fork and exec: only calls that are safe there.
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        // The parent may have ended before the line above: then nobody would send it.
        if (::getppid() != parent)
            ::_exit(128 + SIGTERM);
    });
}
