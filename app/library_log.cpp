// SPDX-License-Identifier: MIT
// The library's output written as it comes, through the one descriptor the file was made with.
#include "app/library_log.h"

#include "frontend/replay/named_output.h"
#include "frontend/simlink/host_process.h"

#include <cstdio>

namespace {

// How such a file begins, so that the next run may replace it and nothing else.
const OutputKind kLibraryLogOutput{
    QByteArrayLiteral("# What the simulation library printed in its host\n"), "a library log"};

} // namespace

Expected<std::unique_ptr<LibraryLog>, QString> LibraryLog::open(const QString &path,
                                                                const QStringList &inputs) {
    Expected<NewFile, QString> file = createNamedOutput(path, kLibraryLogOutput, inputs);
    if (!file)
        return failure(file.error());
    std::unique_ptr<LibraryLog> log(new LibraryLog(std::move(*file)));
    const QByteArray &header = kLibraryLogOutput.magic;
    log->write(header.constData(), std::size_t(header.size()));
    copyHostOutputTo(
        [raw = log.get()](const char *data, std::size_t size) { raw->write(data, size); });
    return log;
}

LibraryLog::~LibraryLog() {
    copyHostOutputTo(nullptr);
    std::lock_guard lock(mutex_);
    if (!failed_ && file_.isOpen() && !file_.close())
        giveUpLocked("it could not be written whole");
}

void LibraryLog::write(const char *data, std::size_t size) {
    std::lock_guard lock(mutex_);
    if (failed_)
        return;
    if (!file_.write(data, size))
        giveUpLocked("writing it failed");
}

void LibraryLog::giveUpLocked(const char *why) {
    failed_ = true;
    std::fprintf(stderr, "glowtile-simulator: the library log %s was removed: %s\n",
                 file_.path().string().c_str(), why);
    file_.remove();
}
