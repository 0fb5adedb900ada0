// SPDX-License-Identifier: MIT
// The checks a suite starts never outlive it: not when it ends, not when it is stopped by a
// signal, and not when it is killed outright (SIGKILL, the task manager), which no code of its
// own hears.
#pragma once

class QProcess;

// Called before process starts: on Linux the child is sent SIGTERM when this program ends
// and has a process group of its own, so that the terminal's Ctrl+C reaches this program alone,
// which then ends its checks itself; on Windows the child joins a job object that ends all of
// them with this program.
void endWithThisProgram(QProcess &process);
