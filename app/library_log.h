// SPDX-License-Identifier: MIT
// What a library run in its host prints, kept in the file the user names (--library-log).
#pragma once

#include "base/expected.h"
#include "frontend/record/new_file.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class LibraryLog {
  public:
    // Creates the file as the program's other named outputs are made (never through a link,
    // never in the place of an input or of a file of another kind) and copies every host's
    // output into it from then on.
    static Expected<std::unique_ptr<LibraryLog>, QString> open(const QString &path,
                                                               const QStringList &inputs);
    // Stops the copy and closes the file.
    ~LibraryLog();
    LibraryLog(const LibraryLog &) = delete;
    LibraryLog &operator=(const LibraryLog &) = delete;

    // From the hosts' drains.
    void write(const char *data, std::size_t size);

  private:
    explicit LibraryLog(NewFile file) : file_(std::move(file)) {}
    // A file that could not be written whole is not kept: the user is told once.
    void giveUpLocked(const char *why);

    std::mutex mutex_;
    NewFile file_;
    bool failed_ = false;
};
