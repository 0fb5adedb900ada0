// SPDX-License-Identifier: MIT
// Children that end with their parent, on Windows: one job object, which ends every process
// in it when its last handle closes, and so when this program ends in any way.
#include "frontend/replay/child_processes.h"

#include <QProcess>

#include <windows.h>

#include <memory>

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
    // The child starts suspended and runs only once it is in the job: a child that ran first
    // could start processes of its own (the library's host) outside it, and one this program
    // was killed before it joined would outlive it.
    const auto started = std::make_shared<PROCESS_INFORMATION *>(nullptr);
    process.setCreateProcessArgumentsModifier([started](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_SUSPENDED;
        // QProcess keeps what CreateProcess fills in until the process has ended.
        *started = args->processInformation;
    });
    QObject::connect(&process, &QProcess::started, &process, [started, job] {
        const PROCESS_INFORMATION *child = *started;
        if (child == nullptr)
            return;
        AssignProcessToJobObject(job, child->hProcess);
        ResumeThread(child->hThread);
    });
}
