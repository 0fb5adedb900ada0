// SPDX-License-Identifier: MIT
// A file this program has just created for a picture or a recording, written through the one
// descriptor that creating it returned.
#pragma once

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
    // Writes up to size bytes at the file's position and returns how many were written; 0 and
    // an error when none could be.
    virtual std::size_t write(NewFile &file, const void *data, std::size_t size,
                              std::error_code &error);
    static Disk &real();
};

class NewFile {
  public:
    enum class Outcome { Created, Exists, Failed };

    NewFile() = default;
    ~NewFile();
    NewFile(NewFile &&other) noexcept;
    NewFile &operator=(NewFile &&other) noexcept;
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Creates path, exclusively: a name that is taken, also by a link of any kind, is left as
    // it is (Exists). Another user who can write in the folder cannot make the program write
    // anywhere else, because the name is never opened again.
    static Outcome create(const std::filesystem::path &path, NewFile &file, std::error_code &error,
                          Disk &disk = Disk::real());

    bool isOpen() const;
    const std::filesystem::path &path() const { return path_; }
    // Bytes written so far; the file's position.
    std::uint64_t size() const { return size_; }

    // All of data, or false with the error of the write that failed.
    bool write(const void *data, std::size_t size, std::error_code &error);
    // Cuts the file back to its first size bytes and goes on writing from there.
    bool truncate(std::uint64_t size, std::error_code &error);
    // The file has no name any more: it was deleted, or its folder was.
    bool deleted() const;
    // Closes the file; false when the system reports that not all of it reached the disk.
    bool close(std::error_code &error);
    // Deletes the file, also once it is closed, and closes it. Its name is deleted only while it
    // still names this file.
    void remove();

    // The operating system's write, for the Disk.
    std::size_t writeSome(const void *data, std::size_t size, std::error_code &error);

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
