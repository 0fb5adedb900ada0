// SPDX-License-Identifier: MIT
// A file this program has just created for a picture or a recording, written through the one
// descriptor that creating it returned.
#pragma once

#include "base/expected.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

class NewFile;

// The disk as the writes see it. The program writes to the real one; tests put a disk in its
// place that fills up.
class Disk {
  public:
    virtual ~Disk() = default;
    // Writes up to size bytes at the file's position and returns how many were written, at
    // least one, or the error when none could be.
    virtual Expected<std::size_t, std::error_code> write(NewFile &file, const void *data,
                                                         std::size_t size);
    static Disk &real();
};

class NewFile {
  public:
    NewFile() = default;
    ~NewFile();
    NewFile(NewFile &&other) noexcept;
    NewFile &operator=(NewFile &&other) noexcept;
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Creates path, exclusively: a name that is taken, also by a link of any kind, is left as
    // it is, and the error is then always std::errc::file_exists (see nameTaken()). Another
    // user who can write in the folder cannot make the program write anywhere else, because
    // the name is never opened again.
    static Expected<NewFile, std::error_code> create(const std::filesystem::path &path,
                                                     Disk &disk = Disk::real());
    // Whether create() failed only because the name is taken.
    static bool nameTaken(const std::error_code &error) { return error == std::errc::file_exists; }

    bool isOpen() const;
    const std::filesystem::path &path() const { return path_; }
    // Bytes written so far; the file's position.
    std::uint64_t size() const { return size_; }

    // All of data, or the error of the write that failed.
    Expected<void, std::error_code> write(const void *data, std::size_t size);
    // Cuts the file back to its first size bytes and goes on writing from there.
    Expected<void, std::error_code> truncate(std::uint64_t size);
    // The file has no name any more: it was deleted, or its folder was.
    bool deleted() const;
    // Closes the file; an error when the system reports that not all of it reached the disk.
    Expected<void, std::error_code> close();
    // Deletes the file, also once it is closed, and closes it. Its name is deleted only while it
    // still names this file.
    void remove();

    // The operating system's write, for the Disk.
    Expected<std::size_t, std::error_code> writeSome(const void *data, std::size_t size);

  private:
#ifdef _WIN32
    void *handle_ = nullptr;
#else
    int fd_ = -1;
    // Which file the name was given, so that a removal can tell it still is.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
#endif
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
    Disk *disk_ = nullptr;
};
