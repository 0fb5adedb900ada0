// SPDX-License-Identifier: MIT
// Children that end with their parent, on Windows: one job object, which ends every process
// in it when its last handle closes, and so when this program ends in any way.
#include "frontend/replay/child_processes.h"

#include <QProcess>

#include <windows.h>

namespace {

HANDLE theJob() {
    static const HANDLE job = [] {
        const HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (made == nullptr)
            return made;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return made;
    }();
    return job;
}

} // namespace

void endWithThisProgram(QProcess &process) {
    const HANDLE job = theJob();
    if (job == nullptr)
        return;
    QObject::connect(&process, &QProcess::started, &process, [&process, job] {
        const HANDLE child =
            OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(process.processId()));
        if (child == nullptr)
            return;
        AssignProcessToJobObject(job, child);
        CloseHandle(child);
    });
}
